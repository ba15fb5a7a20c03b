// Array hot paths: appending and removing from the front of smart-pointer
// arrays, beside std::vector doing the same.
#include <benchmark/benchmark.h>

#include <vector>

#include "values/array_forms.h"
#include "zshared/containers/smart_ptr.h"

namespace {

// Carries no data of its own, so the runs over these objects measure pointer handling and array
// work rather than payload.
class Obj : public orx::I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int) const override { return nullptr; }
};

using Ptr = orx::smart_ptr<Obj>;

// The vector returned keeps a reference to each object. The callers declare it before their timed
// loops, so the containers filled inside share existing objects and no Obj is created or destroyed
// there.
std::vector<Ptr> MakeObjects(std::size_t n) {
    std::vector<Ptr> objects;
    objects.reserve(n);
    for (std::size_t i = 0; i < n; ++i) objects.emplace_back(new Obj);
    return objects;
}

void BM_ArrayAddItem(benchmark::State& state) {
    auto objects = MakeObjects(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Made anew in each iteration, so filling from empty and the destructor at the end of the
        // body both count towards the time, as they do for the vector in BM_VectorPushBack.
        orx::ArrayOfSmartPtrs<Ptr> a(0, orx::kOwnItems);
        for (auto& p : objects) a.AddItem(p);
        benchmark::DoNotOptimize(a.get_Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_VectorPushBack(benchmark::State& state) {
    auto objects = MakeObjects(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<Ptr> v;
        for (auto& p : objects) v.push_back(p);
        benchmark::DoNotOptimize(v.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Removing the first item moves every other one down by assignment.
void BM_ArrayRemoveFirst(benchmark::State& state) {
    auto objects = MakeObjects(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        orx::ArrayOfSmartPtrs<Ptr> a(static_cast<std::uint32_t>(objects.size()), orx::kOwnItems);
        for (auto& p : objects) a.AddItem(p);
        state.ResumeTiming();
        // Positions start at 1 here. With 100000 items the first removal shifts 99999 and the
        // hundredth 99900, so the cost per removal stays nearly constant.
        for (int i = 0; i < 100; ++i) a.RemoveItemAt(1, false);
        benchmark::DoNotOptimize(a.get_Count());
    }
    // Counts removals, not array length; this 100 must follow the loop bound above.
    state.SetItemsProcessed(state.iterations() * 100);
}

void BM_VectorEraseFirst(benchmark::State& state) {
    auto objects = MakeObjects(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // The copy is untimed, but v dies after timing resumes, so releasing the remaining 99900
        // pointers is measured, as on the array's side.
        std::vector<Ptr> v(objects);
        state.ResumeTiming();
        for (int i = 0; i < 100; ++i) v.erase(v.begin());
        benchmark::DoNotOptimize(v.size());
    }
    state.SetItemsProcessed(state.iterations() * 100);
}

void BM_ArrayOfSimplesAddItem(benchmark::State& state) {
    for (auto _ : state) {
        orx::ArrayOfSimples<unsigned int> a(0, orx::kNotOwnItems);
        for (unsigned int i = 0; i < static_cast<unsigned int>(state.range(0)); ++i) a.AddItem(i);
        benchmark::DoNotOptimize(a.get_Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ArrayAddItem)->Arg(100000);
BENCHMARK(BM_VectorPushBack)->Arg(100000);
BENCHMARK(BM_ArrayRemoveFirst)->Arg(100000);
// The argument must be at least 100, since erasing from an empty vector is undefined.
BENCHMARK(BM_VectorEraseFirst)->Arg(100000);
BENCHMARK(BM_ArrayOfSimplesAddItem)->Arg(100000);

BENCHMARK_MAIN();
