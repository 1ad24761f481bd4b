#include "SceneSupport.h"

#include <array>
#include <ecs/KeptPlace.h>
#include <ecs/Layer.h>
#include <ecs/LayerSystem.h>
#include <ecs/Renderable.h>
#include <ecs/RenderableArray.h>
#include <ecs/System.h>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ecs::Entity;
using lang::Ptr;

/// Stands for a container in the scripts below.
struct Keeper {};

/// Runs `script` on one place kept for the keepers A and B and writes what each step answers:
/// - "A+1": A claims the place 1; "taken" or "refused";
/// - "A=7": A moves the place to 7 through placeFor; "moved" or "-";
/// - "A?": the place A reads; the place or "-";
/// - "A-": A releases the place; the place handed back or "-".
std::string run(const std::string& script) {
    const std::array<Keeper, 2> keepers{};
    ecs::KeptPlace<Keeper, int> kept;
    std::istringstream steps(script);
    std::string answers;
    for (std::string step; steps >> step;) {
        const Keeper* keeper = &keepers[step[0] == 'A' ? 0 : 1];
        const char operation = step[1];
        std::string answer = "-";
        if (operation == '+') {
            answer = kept.claim(keeper, std::stoi(step.substr(2))) ? "taken" : "refused";
        } else if (operation == '=') {
            if (int* place = kept.placeFor(keeper)) {
                *place = std::stoi(step.substr(2));
                answer = "moved";
            }
        } else if (operation == '?') {
            if (const int* place = kept.placeFor(keeper)) {
                answer = std::to_string(*place);
            }
        } else if (const std::optional<int> place = kept.release(keeper)) {
            answer = std::to_string(*place);
        }
        answers += (answers.empty() ? "" : " ") + answer;
    }
    return answers;
}

TEST(KeptPlace, OnlyTheFirstKeeperHoldsThePlaceUntilItReleasesIt) {
    struct Case {
        const char* rule;
        const char* script;
        const char* answers;
    };
    const Case cases[] = {
        {"the first claim takes a free place", "A+1 A? B?", "taken 1 -"},
        {"a second container does not take a taken place", "A+1 B+2 A? B?", "taken refused 1 -"},
        {"the keeper claiming again keeps its first place", "A+1 A+2 A?", "taken refused 1"},
        {"the keeper's release frees the place for the next", "A+1 A- A? B+2 B?", "taken 1 - taken 2"},
        {"a release by another container is ignored", "A+1 B- A? B+2 A-", "taken - 1 refused 1"},
        {"only the keeper moves the place", "A+1 B=5 A=7 A?", "taken - moved 7"},
        {"a free place has nothing to hand back or read", "A- A? A=3 B+4", "- - - taken"},
        {"a released place is taken afresh by its former keeper", "A+1 A- A+3 A?", "taken 1 taken 3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.script), c.answers) << c.rule;
    }
}

/// A drawable that joins no system by itself, so that only the containers of a test list it.
class Member : public ecs::Renderable {
public:
    static inline const ecs::TypeIdentifier TYPE{"test::Member"};
    lang::Identifier type() const override { return TYPE; }
    void render(gr::Context&, const math::Transform&) override {}
    void getOBB2D(math::OBB2D*, bool*) const override {}
};

/// Two containers of one kind, A (0) and B (1), that list members.
class Containers {
public:
    virtual ~Containers() = default;
    virtual void add(int container, Member* member) = 0;
    virtual void remove(int container, Member* member) = 0;
    /// The container goes away with what it lists; an empty one takes its name.
    virtual void renew(int container) = 0;
    /// The names of the members' entities, in the container's order.
    virtual std::string listing(int container) const = 0;

protected:
    static std::string names(const std::vector<const ecs::Component*>& listed) {
        std::string text;
        for (const ecs::Component* member : listed) {
            text += (text.empty() ? "" : " ") + member->getEntity()->name();
        }
        return text;
    }
};

/// Two systems, which list their components in joining order.
class Systems : public Containers {
public:
    Systems() : m_systems{new ecs::System, new ecs::System} {}
    void add(int container, Member* member) override { m_systems[container]->add(member); }
    void remove(int container, Member* member) override { m_systems[container]->remove(member); }
    void renew(int container) override { m_systems[container] = new ecs::System; }
    std::string listing(int container) const override {
        std::vector<const ecs::Component*> listed;
        for (const Ptr<ecs::Component>& component : m_systems[container]->components()) {
            listed.push_back(component.get());
        }
        return names(listed);
    }

private:
    std::array<Ptr<ecs::System>, 2> m_systems;
};

/// Two draw lists, each member inserted at one entity, so that they list in order of arrival as a system
/// does.
class DrawLists : public Containers {
public:
    explicit DrawLists(Entity* at) : m_at(at) {
        renew(0);
        renew(1);
    }
    void add(int container, Member* member) override { m_lists[container]->insert(m_at, member); }
    void remove(int container, Member* member) override { m_lists[container]->remove(member); }
    void renew(int container) override {
        m_lists[container] = nullptr;
        m_lists[container] = std::make_unique<ecs::RenderableArray>(ecs::RenderableArray::allLayers());
    }
    std::string listing(int container) const override {
        std::vector<const ecs::Component*> listed;
        for (const ecs::RenderableArray::PositionedRenderable& element :
             m_lists[container]->getRenderables()) {
            listed.push_back(element.renderable);
        }
        return names(listed);
    }

private:
    Entity* m_at;
    std::array<std::unique_ptr<ecs::RenderableArray>, 2> m_lists;
};

/// Attached members named p, q, r, s and t under a layer.
class KeptPlaceInContainers : public test::SceneTest {
protected:
    void addSystems() override {
        SceneTest::addSystems();
        ecs::host::addSystem(ecs::LayerSystem::TYPE, new ecs::LayerSystem);
    }
    void SetUp() override {
        SceneTest::SetUp();
        m_layer = m_root->addChild(new Entity("layer"));
        m_layer->addComponent(new ecs::Layer(lang::Identifier("ui")));
        for (const char* name : {"p", "q", "r", "s", "t"}) {
            Entity* entity = m_layer->addChild(new Entity(name));
            m_members.emplace_back(new Member);
            entity->addComponent(m_members.back().get());
        }
        ecs::flushEntityEvents();
    }

    /// Runs `script` on `containers`: "A+p" lists p in A, "B-q" takes q out of B, "A~" renews A.
    void run(Containers& containers, const std::string& script) {
        std::istringstream steps(script);
        for (std::string step; steps >> step;) {
            const int container = step[0] == 'A' ? 0 : 1;
            if (step[1] == '~') {
                containers.renew(container);
                continue;
            }
            Member* member = m_members[static_cast<std::size_t>(step[2] - 'p')].get();
            if (step[1] == '+') {
                containers.add(container, member);
            } else {
                containers.remove(container, member);
            }
        }
    }

    Entity* m_layer = nullptr;
    std::vector<Ptr<Member>> m_members;
};

TEST_F(KeptPlaceInContainers, EachMemberLeavesTheRightEntryWhicheverContainerKeepsItsPlace) {
    struct Case {
        const char* rule;
        const char* script;
        const char* a; ///< what A lists afterwards
        const char* b; ///< what B lists afterwards
    };
    const Case cases[] = {
        {"the keeper lets go first", "A+p B+p A-p", "", "p"},
        {"the container that indexes the member lets go first", "A+p B+p B-p", "p", ""},
        {"the kept place follows its entry as the entries before it leave",
         "A+q A+r A+s A+p A-q A-r A-s A+t A-p", "t", ""},
        {"an indexed entry follows likewise", "B+p A+q A+r A+s A+p A-q A-r A-s A+t A-p", "t", "p"},
        {"a place its keeper freed goes to the next container that lists the member",
         "A+p A-p B+p A+p B-p A+q A-p", "q", ""},
        {"a container that goes away frees the places it kept", "A+p A+q B+q A~ B+p B-q A+q A+p A-q", "p",
         "p"},
        {"members coming and going around a kept place", "A+p A+q B+r A+r A-q B+q A+s A-r B-r A-p", "s", "q"},
    };
    const auto check = [this](Containers& containers, const Case& c, const char* kind) {
        run(containers, c.script);
        EXPECT_EQ(containers.listing(0), c.a) << kind << ": " << c.rule;
        EXPECT_EQ(containers.listing(1), c.b) << kind << ": " << c.rule;
    };
    for (const Case& c : cases) {
        {
            Systems systems;
            check(systems, c, "systems");
        }
        DrawLists lists(m_layer);
        check(lists, c, "draw lists");
    }
}

} // namespace
