// Building menus: items added, inserted and changed, and read back as a program reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/run_harness.h"
#include "win32/session.h"
#include <windows.h>

namespace {

// Every item as "text|id|state" (state as GetMenuState reports it), by position.
std::vector<std::string> itemsOf(HMENU menu) {
    std::vector<std::string> items;
    // An unknown menu counts as -1, so the loop doesn't run and the list is empty.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        // Captions are cut at 63 characters, more than these tests use.
        char text[64];
        GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        items.push_back(std::string(text) + "|" + std::to_string(GetMenuState(menu, UINT(i), MF_BYPOSITION)));
    }
    return items;
}

// Menus live in a session, so each test body runs inside the desktop's run and only the journal is
// carried out of it.
class MenuTest : public ::testing::Test {
protected:
    // Runs the body in a session and fails the test when the run does not end normally.
    void run(const std::function<void()>& body) {
        // The body returns nothing, so the 0 given here is the exit code that endedWith checks; a
        // run that ends in another way fails the test.
        harness::RunResult r = desktop.run([&] {
            body();
            return 0;
        });
        ASSERT_TRUE(r.endedWith(0)) << describe(r);
        // Copied out so that a test can read the lines after the run is over.
        journal = r.journal;
    }

    harness::MemoryDesktop desktop;
    std::vector<std::string> journal;
};

TEST_F(MenuTest, AppendKeepsCaptionsAsGivenAndReportsSeparatorsAndStates) {
    run([] {
        HMENU menu = CreatePopupMenu();
        ASSERT_TRUE(menu);
        EXPECT_TRUE(AppendMenuA(menu, MF_STRING, 10, "&Disable"));
        EXPECT_TRUE(AppendMenuA(menu, MF_SEPARATOR, 0, nullptr));
        EXPECT_TRUE(AppendMenuA(menu, MF_STRING | MF_GRAYED, 11, "&Grey"));
        EXPECT_TRUE(AppendMenuA(menu, MF_STRING | MF_CHECKED | MF_DISABLED, 12, "Fish && &Chips"));
        // The numbers are the MF_ flags in decimal: 2048 is MF_SEPARATOR (0x800), and 10 is
        // MF_CHECKED plus MF_DISABLED (8 + 2).
        EXPECT_EQ(itemsOf(menu), (std::vector<std::string>{"&Disable|0", "|2048", "&Grey|1", "Fish && &Chips|10"}));
        // By command the same items are found, and an unknown one is not.
        EXPECT_EQ(GetMenuState(menu, 11, MF_BYCOMMAND), MF_GRAYED);
        EXPECT_EQ(GetMenuState(menu, 99, MF_BYCOMMAND), UINT(-1));
        // Four items take positions 0 to 3, so 4 is the first one past the end.
        EXPECT_EQ(GetMenuState(menu, 4, MF_BYPOSITION), UINT(-1));
        char text[64] = "x";
        // The length counts the '&' but not the terminator.
        EXPECT_EQ(GetMenuStringA(menu, 10, text, sizeof text, MF_BYCOMMAND), 8);
        EXPECT_STREQ(text, "&Disable");
    });
}

TEST_F(MenuTest, MenuStringIsCutToTheBufferAndItsLengthIsGivenWithoutOne) {
    run([] {
        HMENU menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, 1, "&Close");
        char small[4] = "abc";
        // Four bytes hold three characters and the terminator, and the result is the length
        // copied, not the full 6.
        EXPECT_EQ(GetMenuStringA(menu, 1, small, sizeof small, MF_BYCOMMAND), 3);
        EXPECT_STREQ(small, "&Cl");
        EXPECT_EQ(GetMenuStringA(menu, 1, nullptr, 0, MF_BYCOMMAND), 6);
    });
}

TEST_F(MenuTest, InsertPlacesItemsByPositionOrBeforeACommand) {
    run([] {
        HMENU menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, 1, "&One");
        AppendMenuA(menu, MF_STRING, 3, "&Three");

        // An array rather than a literal, because dwTypeData is a pointer to writable text.
        char two[] = "&Two";
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE;
        info.wID = 2;
        info.dwTypeData = two;
        info.fState = MFS_GRAYED;
        EXPECT_TRUE(InsertMenuItemA(menu, 3, FALSE, &info));  // before the command 3

        MENUITEMINFOA separator{};
        separator.cbSize = sizeof separator;
        separator.fMask = MIIM_FTYPE;
        separator.fType = MFT_SEPARATOR;
        // Position 1 pushes "&Two" and "&Three" down, so the separator lands right after "&One".
        EXPECT_TRUE(InsertMenuItemA(menu, 1, TRUE, &separator));

        char last[] = "&Last";
        MENUITEMINFOA old{};
        old.cbSize = sizeof old;
        // No MIIM_STRING here: the text is taken because MIIM_TYPE is set and the type is no
        // separator.
        old.fMask = MIIM_TYPE | MIIM_ID;
        old.fType = MFT_STRING;
        old.wID = 9;
        old.dwTypeData = last;
        // The list has four items by now, so 100 is brought down to 4.
        EXPECT_TRUE(InsertMenuItemA(menu, 100, TRUE, &old));  // past the end: appended
        // The refused insert must leave no trace, which the list below confirms.
        EXPECT_FALSE(InsertMenuItemA(menu, 77, FALSE, &old)) << "no such command";

        EXPECT_EQ(itemsOf(menu),
                  (std::vector<std::string>{"&One|0", "|2048", "&Two|3", "&Three|0", "&Last|0"}));
        // Without MIIM_STATE the item keeps the default state, enabled and unchecked.
        EXPECT_EQ(GetMenuState(menu, 9, MF_BYCOMMAND), 0u);
    });
}

TEST_F(MenuTest, ModifyReplacesCaptionFlagsAndIdentifier) {
    run([] {
        HMENU menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, 1, "&Disable");
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING | MF_CHECKED, 2, "&Close");

        EXPECT_TRUE(ModifyMenuA(menu, 1, MF_BYCOMMAND | MF_STRING, 1, "&Enable"));
        // The item was checked before; its state afterwards is 1, not 9, because the new flags
        // replace the old ones instead of adding to them.
        EXPECT_TRUE(ModifyMenuA(menu, 2, MF_BYPOSITION | MF_STRING | MF_GRAYED, 7, "E&xit"));
        EXPECT_FALSE(ModifyMenuA(menu, 5, MF_BYPOSITION | MF_STRING, 1, "none"));
        EXPECT_EQ(itemsOf(menu), (std::vector<std::string>{"&Enable|0", "|2048", "E&xit|1"}));
        EXPECT_EQ(GetMenuState(menu, 2, MF_BYCOMMAND), UINT(-1)) << "the old identifier is gone";
        EXPECT_EQ(GetMenuState(menu, 7, MF_BYCOMMAND), MF_GRAYED);
    });
}

TEST_F(MenuTest, DestroyedOrUnknownMenuIsRefused) {
    run([] {
        HMENU menu = CreatePopupMenu();
        EXPECT_TRUE(DestroyMenu(menu));
        // The first call removed the handle from the table, so from here on it is as unknown as a
        // number that was never given out.
        EXPECT_FALSE(DestroyMenu(menu));
        EXPECT_FALSE(AppendMenuA(menu, MF_STRING, 1, "x"));
        EXPECT_EQ(GetMenuItemCount(menu), -1);
        EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION), UINT(-1));
        // 1401 is the invalid menu handle error, set by the failed look-up behind each refused
        // call.
        EXPECT_EQ(GetLastError(), 1401u);
        EXPECT_EQ(GetMenuItemCount(HMENU(12345)), -1);
    });
}

TEST_F(MenuTest, JournalShowsEachCallWithItsArguments) {
    run([] {
        HMENU menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, 5, "&Disable");
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        char text[] = "&Close";
        MENUITEMINFOA info{};
        // These two bits, 0x02 and 0x40, make the fMask=0x42 expected in the journal.
        info.fMask = MIIM_ID | MIIM_STRING;
        info.wID = 6;
        info.dwTypeData = text;
        // Two items exist, so position 2 is the end of the list.
        InsertMenuItemA(menu, 2, TRUE, &info);
        ModifyMenuA(menu, 5, MF_BYCOMMAND, 5, "&Enable");
        DestroyMenu(menu);
    });
    // The run hands back plain lines; a journal of the test's own, on by default, takes them in so
    // that only() can filter them.
    win32::Journal j;
    for (auto& line : journal) j.record(line);
    auto lines = j.only({"CreatePopupMenu", "AppendMenuA", "InsertMenuItemA", "ModifyMenuA", "DestroyMenu"});
    // Stops the test here if a line is missing, before lines[1] is read.
    ASSERT_EQ(lines.size(), 6u);
    // The handle's number is up to the session, so it is read from the first AppendMenuA line:
    // "AppendMenuA(" is 12 characters long, and the number runs from there to the first comma.
    std::string m = lines[1].substr(12, lines[1].find(',') - 12);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "CreatePopupMenu()",
                         "AppendMenuA(" + m + ", 0x0, 5, \"&Disable\")",
                         "AppendMenuA(" + m + ", 0x800, 0, NULL)",
                         "InsertMenuItemA(" + m + ", 2, 1, {fMask=0x42, fType=0x0, fState=0x0, wID=6, dwTypeData=\"&Close\"})",
                         "ModifyMenuA(" + m + ", 5, 0x0, 5, \"&Enable\")",
                         "DestroyMenu(" + m + ")",
                     }));
}

}  // namespace
