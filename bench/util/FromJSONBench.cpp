// Filling components from scene data: util::fromJSON of a component with 20 properties of the common
// value types, 10000 times per iteration, as a scene of 10000 such components loads.

#include <benchmark/benchmark.h>
#include <lang/Identifier.h>
#include <math/Domain.h>
#include <math/Transform.h>
#include <math/float2.h>
#include <string>
#include <util/JSON.h>
#include <util/JSONPropertyObject.h>
#include <vector>

namespace {

class Component : public util::JSONPropertyObject {
    ZELMAR_PROPERTY_TABLE(util::JSONPropertyObject)
public:
    // Registers 4 * 4 + 4 = 20 properties. The names must agree with the keys in componentData():
    // i = 2 gives "flag2", "count2", "alpha2" and "name2".
    Component() {
        for (int i = 0; i < 4; ++i) {
            const std::string n = std::to_string(i);
            registerProperty("flag" + n, m_flags[i]);
            registerProperty("count" + n, m_counts[i]);
            registerProperty("alpha" + n, m_alphas[i]);
            registerProperty("name" + n, m_names[i]);
        }
        registerProperty("position", m_position);
        registerProperty("transform", m_transform);
        registerProperty("emitter", m_emitter);
        registerProperty("layer", m_layer);
    }

    lang::Property<bool> m_flags[4];
    lang::Property<int> m_counts[4];
    lang::Property<float> m_alphas[4];
    lang::Property<std::string> m_names[4];
    lang::Property<math::float2> m_position;
    lang::Property<math::Transform> m_transform;
    lang::Property<math::Domain> m_emitter;
    lang::Property<lang::Identifier> m_layer;
};

// Holds one value for each name that Component registers, so a property added there needs a key
// here too. "alpha0" is written as 0 without a fraction, so a whole number is also read into a
// float property.
util::JSON componentData() {
    util::JSON data;
    data.parse(R"({"flag0":true,"flag1":false,"flag2":true,"flag3":false,
                   "count0":10,"count1":11,"count2":12,"count3":13,
                   "alpha0":0,"alpha1":0.25,"alpha2":0.5,"alpha3":0.75,
                   "name0":"label 0","name1":"label 1","name2":"label 2","name3":"label 3",
                   "position":[12,-4],"transform":{"translation":[5,7],"rotation":0.5,"scale":[2,2]},
                   "emitter":{"type":12,"data":[0,0,8,10]},"layer":"hud"})");
    return data;
}

void BM_FromJSON20Properties(benchmark::State& state) {
    constexpr int COMPONENTS = 10000;
    const util::JSON data = componentData();
    // Constructed before the timed loop, so registering the properties is not part of the result.
    std::vector<Component> components(COMPONENTS);
    for (auto _ : state) {
        // The components are reused: the first pass fills fresh ones, and later passes write the
        // same values over those already there.
        for (Component& component : components) {
            util::fromJSON(component, data);
        }
    }
    // An item is one component, not one property: 3 iterations count as 30000 items, though they
    // cover 600000 properties.
    state.SetItemsProcessed(state.iterations() * COMPONENTS);
}
BENCHMARK(BM_FromJSON20Properties)->Unit(benchmark::kMillisecond);

} // namespace
