#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "resource.h"
#include "win32api/user_dialogs.h"
#include "win32/dialog_template.h"
#include "win32/icon_images.h"
#include "win32/resource_module.h"
#include "win32/version_info.h"

namespace {

// A Windows language identifier: sublanguage 1 (United States) shifted left by 10, plus primary
// language 9 (English), gives 0x0409.
constexpr std::uint16_t EnglishUS = 0x0409;

// A missing resource gives an empty span without failing here, so the caller's assertion on the
// parsed result has to report it. A wrong language is a non-fatal failure, and the bytes are still
// returned for the remaining checks.
std::span<const std::uint8_t> resource(WORD id, LPCSTR type) {
    const win32::ResourceEntry* entry = win32::findResource(harnoltResources(), MAKEINTRESOURCEA(id), type);
    if (!entry) return {};
    EXPECT_EQ(entry->language, EnglishUS);
    return entry->bytes();
}

TEST(UninstallerResources, DialogTemplateHasEveryValue) {
    std::string why;
    auto dialog = win32::parseDialogTemplate(resource(IDD_UNINSTALL, RT_DIALOG), &why);
    ASSERT_TRUE(dialog) << why;
    // Version 1 with signature 0xFFFF marks the extended template format, the one that carries a
    // help identifier, weight and character set.
    EXPECT_EQ(dialog->version, 1);
    EXPECT_EQ(dialog->signature, 0xFFFF);
    EXPECT_EQ(dialog->helpId, 0u);
    EXPECT_EQ(dialog->title, "HarnUninst");
    EXPECT_EQ((std::array{dialog->x, dialog->y, dialog->cx, dialog->cy}), (std::array<std::int16_t, 4>{0, 0, 185, 92}));
    // The 0x40 bit is DS_SETFONT, which is what makes a template carry the font fields checked
    // below.
    EXPECT_EQ(dialog->style, 0x90C800C0u);
    EXPECT_EQ(dialog->exStyle, 0x00040000u);
    EXPECT_TRUE(dialog->menu.empty());
    EXPECT_TRUE(dialog->windowClass.empty());
    ASSERT_TRUE(dialog->hasFont);
    EXPECT_EQ(dialog->typeface, "MS Sans Serif");
    EXPECT_EQ(dialog->pointSize, 8);
    EXPECT_EQ(dialog->weight, 0);
    EXPECT_EQ(dialog->italic, 0);
    EXPECT_EQ(dialog->charset, 1);

    struct Control {
        std::uint32_t id;
        win32::TemplateName windowClass;
        std::string text;
        std::array<std::int16_t, 4> place;
        std::uint32_t style;
    };
    // The rows follow the order of the template's items. 0x0080 and 0x0082 are the predefined
    // button and static classes; the progress bar has no such number and is named by its class
    // string.
    const Control expected[] = {
        {IDOK, {0x0080, ""}, "restart", {128, 64, 50, 14}, 0x50010000},
        {IDC_STATUS, {0x0082, ""}, "Finished !! Press restart", {20, 60, 100, 8}, 0x50020000},
        {IDC_PROGRESS, {std::nullopt, "msctls_progress32"}, "Progress1", {20, 20, 80, 14}, 0x50800000},
    };
    // Fatal, because the loop indexes both lists by the expected count.
    ASSERT_EQ(dialog->items.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const win32::DialogItemTemplate& item = dialog->items[i];
        SCOPED_TRACE("control " + std::to_string(i + 1));
        EXPECT_EQ(item.id, expected[i].id);
        EXPECT_EQ(item.windowClass, expected[i].windowClass);
        EXPECT_EQ(item.title, (win32::TemplateName{std::nullopt, expected[i].text}));
        EXPECT_EQ((std::array{item.x, item.y, item.cx, item.cy}), expected[i].place);
        EXPECT_EQ(item.style, expected[i].style);
        EXPECT_EQ(item.exStyle, 0u);
        EXPECT_EQ(item.helpId, 0u);
        EXPECT_TRUE(item.extra.empty());
    }
}

// The numbers the built resources carry, read as numbers: the names above could change with
// them and every other test would stay green.
TEST(UninstallerResources, TheDialogItsIconAndItsProgressBarCarryTheirNumbers) {
    EXPECT_FALSE(resource(102, RT_DIALOG).empty()) << "the dialog is number 102";
    EXPECT_FALSE(resource(128, RT_GROUP_ICON).empty()) << "the icon is number 128";
    auto dialog = win32::parseDialogTemplate(resource(102, RT_DIALOG));
    ASSERT_TRUE(dialog);
    const auto progress = std::find_if(dialog->items.begin(), dialog->items.end(), [](const auto& item) {
        return item.windowClass.text == "msctls_progress32";
    });
    ASSERT_NE(progress, dialog->items.end());
    EXPECT_EQ(progress->id, 1003u);
}

TEST(UninstallerResources, VersionInformationNamesTheProgram) {
    std::string why;
    auto version = win32::parseVersionInfo(resource(1, RT_VERSION), &why);
    ASSERT_TRUE(version) << why;
    // Each half packs two numbers into its high and low words: 0x00010000 is 1 and 0, 0x00000001
    // is 0 and 1, together the 1, 0, 0, 1 of the strings below.
    EXPECT_EQ(version->fixed.fileVersionMS, 0x00010000u);
    EXPECT_EQ(version->fixed.fileVersionLS, 0x00000001u);
    EXPECT_EQ(version->fixed.productVersionMS, 0x00010000u);
    EXPECT_EQ(version->fixed.productVersionLS, 0x00000001u);
    for (auto [key, text] : {std::pair{"InternalName", "HarnUninst"}, {"FileDescription", "HarnUninst MFC Application"},
                             {"ProductName", "HarnUninst Application"}, {"FileVersion", "1, 0, 0, 1"},
                             {"ProductVersion", "1, 0, 0, 1"}})
        EXPECT_EQ(version->string(key), text) << key;
    ASSERT_EQ(version->stringTables.size(), 1u);
    // The table's key is language and code page in hexadecimal: 0409, then 04B0, which is the 1200
    // (Unicode) of the translation pair.
    EXPECT_EQ(version->stringTables[0].language, "040904B0");
    EXPECT_EQ(version->translations, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0x0409, 1200}}));
}

TEST(UninstallerResources, IconHasTwoSixteenColourImages) {
    auto group = win32::parseIconGroup(resource(IDI_UNINSTALL, RT_GROUP_ICON));
    ASSERT_TRUE(group);
    ASSERT_EQ(group->size(), 2u);
    for (auto [entry, size] : {std::pair{(*group)[0], 32}, {(*group)[1], 16}}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(entry.width, size);
        EXPECT_EQ(entry.height, size);
        EXPECT_EQ(entry.colorCount, 16);
        EXPECT_EQ(entry.bitCount, 4);
        // The group only describes its images; the pixels of each lie in a separate icon resource,
        // found by the entry's identifier.
        auto image = win32::decodeIconImage(resource(entry.id, RT_ICON));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, size);
        EXPECT_EQ(image->height, size);
        std::set<std::uint32_t> colours(image->pixels.begin(), image->pixels.end());
        EXPECT_GT(colours.size(), 2u) << "a drawn picture, not a blank";
    }
}

}  // namespace
