// The cost of reaching the project through the plug-in request function,
// with every reference and index checked, beside the direct calls a part of
// the program makes: reading a matrix's elements and walking the objects'
// names, in a project of 2,000 objects.
#include <benchmark/benchmark.h>

#include "model/host_services.h"
#include "model/items_class.h"
#include "model/items_object.h"
#include "model/value.h"
#include "plugins/host/request_host.h"
#include "project/manager.h"

namespace {

using namespace dorirav;

// kSide x kSide is 10,000 elements read per round in each element benchmark.
constexpr int kObjects = 2000;
constexpr int kSide = 100;

// Members are built in declaration order: manager needs host, requests needs manager, and scope
// needs requests. Reordering them would hand an unbuilt object to the next member. Because scope
// is last, it is destroyed first.
struct Project {
    SilentHost host;
    TOMEManager manager{host};
    plugins::RequestHost requests{manager};
    plugins::RequestHostScope scope{requests};
    TOMEValue* grid = nullptr;

    Project() {
        manager.NewProject("/tmp/dorirav-bench-requests.zud");
        auto* cell = new TOMEClass();
        cell->SetName("Cell");
        manager.AddClass(cell);
        auto* level = new TOMEDataTemp();
        level->SetClass(cell);
        level->SetName("Level");
        level->SetPrecision(VP_DOUBLE);
        manager.AddDataTemp(level);
        for (int i = 0; i < kObjects; ++i) {
            auto* object = new TOMEDObject();
            object->SetClass(cell);
            object->SetName("C" + std::to_string(i));
            manager.AddDObject(object);
        }
        // Takes the last object's first data instance. This relies on each object added after the
        // Level template having at least one instance.
        grid = manager.GetFileAccess().DObjects.Last()->DataInstances.ItemAt(0)->Value;
        grid->MakeMatrix();
        grid->Resize(kSide, kSide);
        for (int x = 1; x <= kSide; ++x)
            for (int y = 1; y <= kSide; ++y) grid->SetElement(x, y, x * 0.5 + y);
    }
};

// A function-local static, so the 2,000-object project is built once on first use and shared by
// all four benchmarks, outside every timing.
Project& TheProject() {
    static Project project;
    return project;
}

void BM_ElementsDirect(benchmark::State& state) {
    const TOMEValue& grid = *TheProject().grid;
    for (auto _ : state) {
        double sum = 0;
        for (int x = 1; x <= kSide; ++x)
            for (int y = 1; y <= kSide; ++y) sum += grid.GetElement(x, y);
        benchmark::DoNotOptimize(sum);
    }
    // The count is per element, so the direct and request rates compare item for item.
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_ElementsDirect);

void BM_ElementsThroughRequests(benchmark::State& state) {
    DoriravRequest request = plugins::RequestHost::Function();
    // The grid is passed as its TOMEAbstractObject base; the cast fixes which pointer value the
    // request receives.
    DoriravRef grid = static_cast<TOMEAbstractObject*>(TheProject().grid);
    for (auto _ : state) {
        double sum = 0, element = 0;
        for (int32_t x = 1; x <= kSide; ++x)
            for (int32_t y = 1; y <= kSide; ++y) {
                // Every argument travels by address: the result slot first, then the inputs, with
                // unused slots null. This is why x and y are int32_t variables rather than
                // literals.
                request(DORIRAV_GetValueElement, &element, &grid, &x, &y, nullptr, nullptr, nullptr);
                sum += element;
            }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_ElementsThroughRequests);

void BM_ObjectNamesDirect(benchmark::State& state) {
    const TOMEDObjectList& objects = TheProject().manager.GetFileAccess().DObjects;
    for (auto _ : state) {
        std::size_t length = 0;
        // The direct baseline reads each stored name's size with no copy into a buffer.
        for (int i = 0; i < objects.Count(); ++i) length += objects.ItemAt(i)->Name.size();
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ObjectNamesDirect);

void BM_ObjectNamesThroughRequests(benchmark::State& state) {
    DoriravRequest request = plugins::RequestHost::Function();
    char buffer[64];
    for (auto _ : state) {
        std::size_t length = 0;
        int32_t count = 0;
        // The object count is fetched through a request every round, as a caller without direct
        // access would have to do.
        request(DORIRAV_GetDObjectCount, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        for (int32_t i = 0; i < count; ++i) {
            DoriravRef object = nullptr;
            // One 64-byte buffer is reused for every name; names such as "C1999" fit easily, and
            // length is read back after the call.
            DoriravTextResult name{buffer, sizeof buffer, 0};
            request(DORIRAV_GetDObject, &object, &i, nullptr, nullptr, nullptr, nullptr, nullptr);
            request(DORIRAV_GetItemName, &name, &object, nullptr, nullptr, nullptr, nullptr, nullptr);
            length += static_cast<std::size_t>(name.length);
        }
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ObjectNamesThroughRequests);

}  // namespace
