// Setting an attached property to a new value: the handler-free path of a component's value changing,
// with nobody or one subscriber listening to its CHANGED event.

#include <benchmark/benchmark.h>
#include <lang/Property.h>
#include <string>

namespace {

using lang::Property;
using lang::Ptr;
using lang::event::Link;

// Counts the deliveries, so that the subscriber cannot be optimised away.
template <class T>
struct Subscriber {
    void onChange(Property<T>&, const T&) { ++calls; }
    long calls = 0;
};

// Alternates an attached property between two different values; state.range(0) subscribers listen.
template <class T>
void setAttached(benchmark::State& state, const T& first, const T& second) {
    Property<T> property(first);
    Subscriber<T> subscriber;
    Ptr<Link> link;
    if (state.range(0) > 0) {
        link = property.listen(typename Property<T>::Handler(&subscriber, &Subscriber<T>::onChange));
    }
    property.attach();
    for (auto _ : state) {
        property.set(second);
        property.set(first);
    }
    state.SetItemsProcessed(2 * state.iterations());
    benchmark::DoNotOptimize(subscriber.calls);
}

void BM_PropertySetFloat(benchmark::State& state) {
    setAttached(state, 1.0f, 2.0f);
}
BENCHMARK(BM_PropertySetFloat)->Arg(0)->Arg(1);

// A 1 KB string: the copy of the previous value is most of the cost.
void BM_PropertySetString1K(benchmark::State& state) {
    setAttached(state, std::string(1024, 'a'), std::string(1024, 'b'));
}
BENCHMARK(BM_PropertySetString1K)->Arg(0)->Arg(1);

// The baseline: a plain compare-and-assign of the same values.
void BM_PlainAssignString1K(benchmark::State& state) {
    const std::string first(1024, 'a');
    const std::string second(1024, 'b');
    std::string value = first;
    for (auto _ : state) {
        if (value != second) {
            value = second;
        }
        benchmark::DoNotOptimize(value.data());
        if (value != first) {
            value = first;
        }
        benchmark::DoNotOptimize(value.data());
    }
    state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_PlainAssignString1K);

} // namespace
