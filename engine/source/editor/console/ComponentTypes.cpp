#include <editor/console/ComponentTypes.h>

#include <ecs/Host.h>
#include <editor/ConsoleLogger.h>
#include <editor/console/Console.h>
#include <editor/console/ConsoleSystem.h>
#include <editor/console/Edit.h>
#include <editor/console/OpenConsoleButton.h>
#include <editor/console/View.h>
#include <lang/Ptr.h>

namespace console {
namespace {

template <class T>
lang::Ptr<ecs::Component> createConsoleComponent() {
    return new T;
}

template <class T>
void registerConsoleType(ecs::host::ComponentFactory& factory) {
    factory.registerCreator(T::TYPE.name(), &createConsoleComponent<T>);
}

} // namespace

void registerComponentTypes() {
    // The first use of the factory registers the editor, whose registration calls this one: that runs
    // before this call's own registration starts.
    ecs::host::ComponentFactory& factory = ecs::host::getComponentFactory();
    static const bool registered = [&factory] {
        registerConsoleType<Console>(factory);
        registerConsoleType<OpenConsoleButton>(factory);
        registerConsoleType<View>(factory);
        registerConsoleType<Edit>(factory);
        registerConsoleType<editor::ConsoleLogger>(factory);
        registerConsoleType<ConsoleSystem>(factory);
        return true;
    }();
    (void)registered;
}

} // namespace console
