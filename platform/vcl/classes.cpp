/*
 * Keeps the ownership tree of components and looks up published fields and methods by name. A
 * component joins its owner's list when constructed and leaves it when destroyed. Lookups take the
 * first match in the order of registration.
 */
#include "vcl/classes.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
    if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    // Newest first, as they were made on top of one another.
    while (!components_.empty()) {
        TComponent* last = components_.back();
        components_.pop_back();
        // Cleared before the delete, so the child's destructor does not search this list for
        // itself.
        last->owner_ = nullptr;
        delete last;
    }
    if (owner_) {
        auto& siblings = owner_->components_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void TPublished::BindField(TComponent* Component) const {
    for (const auto& f : fields_) {
        if (!SameText(f.name, Component->Name)) continue;
        // A failed cast leaves the field unchanged. A component with no matching field is not an
        // error.
        if (!f.assign(Component)) throw EReadError("Field " + f.name + " is not of the component's class");
        return;
    }
}

TNotifyEvent TPublished::FindMethod(const AnsiString& Name) const {
    for (const auto& m : methods_)
        if (SameText(m.name, Name)) return m.handler;
    throw EReadError("Method " + Name + " not found");
}

void TStreamedComponent::ReadProperty(const AnsiString& Name, const vcl::DfmValue&, const TPublished&) {
    throw EReadError("Error reading " + this->Name + "." + Name + ": Property does not exist");
}
