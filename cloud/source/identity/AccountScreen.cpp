/*
 * Builds one account screen from its JSON layout and gives access to the parts by entity name. The
 * constructor loads the layout, wraps each entity whose name ends in "TextField" in an
 * AccountTextField, and wires a click on it to start editing. Owners then attach actions, texts
 * and images through onClick, setText and setImage, which quietly do nothing when the named part
 * is absent. The screen owns the fields, and those point into its entity tree.
 */
#include <ecs/Sprite.h>
#include <ecs/input/Clickable.h>
#include <ecs/ui/Label.h>
#include <identity/AccountScreen.h>
#include <io/BundleInputStream.h>
#include <lang/Log.h>
#include <util/JSON.h>
#include <vector>

namespace nimbl {

namespace {

const char* const ACCOUNT_TAG = "Account";

} // namespace

std::string readBundleText(const std::string& path) {
    io::BundleInputStream in(path);
    std::string text;
    std::vector<char> buffer(4096);
    // A count of zero or less ends the loop, and each append takes just the bytes that were read,
    // not the whole buffer.
    for (int count; (count = in.read(buffer.data(), static_cast<int>(buffer.size()))) > 0;)
        text.append(buffer.data(), static_cast<std::size_t>(count));
    return text;
}

namespace {

void collectTextFields(ecs::Entity* entity, std::vector<ecs::Entity*>& fields) {
    const std::string& name = entity->name();
    // The name must be longer than the suffix, so an entity called just "TextField" is skipped.
    // The search also goes on below a match.
    if (name.size() > 9 && name.compare(name.size() - 9, 9, "TextField") == 0)
        fields.push_back(entity);
    for (ecs::Entity* child = entity->firstChild(); child; child = child->nextSibling())
        collectTextFields(child, fields);
}

} // namespace

const char* AccountScreen::className(Kind kind) {
    switch (kind) {
    case SIGN_IN:
        return "SSignInView";
    case REGISTER:
        return "SRegisterView";
    case FORGOT_PASSWORD:
        return "SForgotPasswordView";
    case INFO:
        return "SInfoView";
    case PROGRESS:
        return "SProgressView";
    }
    return "";
}

// The class name doubles as the file name, so renaming one in className also moves the layout
// looked for here.
std::string AccountScreen::layoutPath(Kind kind) {
    return std::string("data/layouts/identity/") + className(kind) + ".json";
}

AccountScreen::AccountScreen(Kind kind) : m_kind(kind), m_entity(new ecs::Entity(className(kind))) {
    try {
        util::JSON layout;
        layout.parse(readBundleText(layoutPath(kind)));
        m_entity->deserialize(layout);
    } catch (const std::exception& e) {
        lang::log::log(ACCOUNT_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Failed to load the layout %s: %s", layoutPath(kind).c_str(), e.what());
        // deserialize may have thrown halfway, so the entity is replaced by an empty one. The
        // screen then has no fields but is still usable.
        m_entity = new ecs::Entity(className(kind));
    }
    std::vector<ecs::Entity*> fields;
    collectTextFields(m_entity.get(), fields);
    for (ecs::Entity* field : fields) {
        // The match is case-sensitive: "passwordTextField" is masked, a name with only "Password"
        // would not be.
        const bool secure = field->name().find("password") != std::string::npos;
        m_fields.emplace(field->name(), std::make_unique<AccountTextField>(field, secure));
        // The name is captured by value and looked up at click time, so the handler holds no
        // pointer to the field.
        onClick(field->name(), [this, name = field->name()] { m_fields.at(name)->tap(); });
    }
}

AccountScreen::~AccountScreen() {
    // Fields hold raw pointers into the entity tree and end their input when destroyed, so they go
    // before the tree is detached.
    m_fields.clear();
    if (m_entity->parent())
        m_entity->detachFromParent();
}

ecs::Entity* AccountScreen::outlet(const std::string& name) const {
    return m_entity->findEntityByName(name);
}

AccountTextField* AccountScreen::field(const std::string& name) const {
    const auto found = m_fields.find(name);
    return found == m_fields.end() ? nullptr : found->second.get();
}

// Replaces any earlier handler on that entity. Using it on a text field would therefore take away
// the tap that starts editing.
void AccountScreen::onClick(const std::string& name, std::function<void()> action) {
    ecs::Entity* button = outlet(name);
    auto* clickable =
        button ? static_cast<ecs::Clickable*>(button->findComponent(ecs::Clickable::TYPE)) : nullptr;
    // The entity may outlive the screen until its detach is applied: a click then reaches nobody.
    if (clickable) {
        // m_alive dies with the screen, so the weak pointer expires and the captured action, which
        // may refer to the screen, is not run.
        clickable->onClick = [alive = std::weak_ptr<bool>(m_alive),
                              action = std::move(action)](ecs::Entity*) {
            if (!alive.expired())
                action();
        };
    }
}

void AccountScreen::setText(const std::string& name, const std::string& text) {
    ecs::Entity* entity = outlet(name);
    // A button may carry its label on a descendant named "text", so that one is tried when the
    // entity itself has none.
    if (entity && !entity->findComponent(ecs::Label::TYPE))
        entity = entity->findEntityByName("text");
    if (auto* label = entity ? static_cast<ecs::Label*>(entity->findComponent(ecs::Label::TYPE)) : nullptr)
        label->setText(text);
}

void AccountScreen::setImage(const std::string& name, const std::string& sprite) {
    ecs::Entity* entity = outlet(name);
    if (auto* image = entity ? static_cast<ecs::Sprite*>(entity->findComponent(ecs::Sprite::TYPE)) : nullptr)
        image->setSpriteName(sprite);
}

} // namespace nimbl
