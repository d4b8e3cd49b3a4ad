// Components: objects with a name that belong to an owner, which frees them with itself; events;
// and the small sets the VCL writes as [a, b].
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "vcl/sysutils.h"

// An event handler bound to its object, as a form's method named in its form description.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A set of up to 32 enumerators: TBorderIcons() << biSystemMenu.
template <class E>
class TSet {
public:
    TSet() = default;
    TSet& operator<<(E e) {
        bits_ |= bit(e);
        return *this;
    }
    TSet& operator>>(E e) {
        bits_ &= ~bit(e);
        return *this;
    }
    bool Contains(E e) const { return (bits_ & bit(e)) != 0; }
    bool Empty() const { return bits_ == 0; }
    friend bool operator==(const TSet&, const TSet&) = default;

private:
    static unsigned bit(E e) { return 1u << static_cast<unsigned>(e); }
    unsigned bits_ = 0;
};

class TComponent : public TObject {
public:
    // The owner, if any, frees this component when it goes itself.
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    AnsiString Name;
    TComponent* Owner() const { return owner_; }
    const std::vector<TComponent*>& Components() const { return components_; }

private:
    TComponent* owner_;
    std::vector<TComponent*> components_;
};

namespace vcl {
struct DfmValue;
}

// What a form class makes known by name to its form description: the fields that receive its
// components and the methods its events name. The form class fills it in Publish.
class TPublished {
public:
    template <class T>
    void Field(const char* Name, T*& Slot) {
        fields_.push_back({Name, [&Slot](TComponent* c) {
                               T* typed = dynamic_cast<T*>(c);
                               if (typed) Slot = typed;
                               return typed != nullptr;
                           }});
    }
    template <class C>
    void Method(const char* Name, C* Object, void (C::*Handler)(TObject*)) {
        methods_.push_back({Name, [Object, Handler](TObject* Sender) { (Object->*Handler)(Sender); }});
    }

    // Stores the component in the field of its name, if there is one; EReadError when the
    // field is of another type.
    void BindField(TComponent* Component) const;
    // The method of this name; EReadError when there is none.
    TNotifyEvent FindMethod(const AnsiString& Name) const;

private:
    struct FieldEntry {
        AnsiString name;
        std::function<bool(TComponent*)> assign;
    };
    struct MethodEntry {
        AnsiString name;
        TNotifyEvent handler;
    };
    std::vector<FieldEntry> fields_;
    std::vector<MethodEntry> methods_;
};

// Components read from a form description take their properties here.
class TStreamedComponent : public TComponent {
public:
    using TComponent::TComponent;
    // One property as the description gives it; EReadError for one the class does not have.
    virtual void ReadProperty(const AnsiString& Name, const vcl::DfmValue& Value, const TPublished& Published);
};
