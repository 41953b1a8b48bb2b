// Building and destroying large document trees: a million nodes, wide and deep.

#include "document/tree/NodeAttr.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeText.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kNodes = 1000000;

// Paragraphs of ten children each (text and inline elements with an attribute), like a long
// page: about a million nodes in all.
Node* BuildPage() {
    auto* root = new Node(nullptr, 0, kNodeTypeRoot);
    NodeElement* body = NodeElement::CreateNode(nullptr, kTagBody, nullptr, nullptr);
    root->AddLastChild(body);
    int made = 2;
    while (made < kNodes) {
        NodeElement* p = NodeElement::CreateNode(nullptr, kTagP, nullptr, nullptr);
        body->AddLastChild(p);
        ++made;
        for (int i = 0; i < 10 && made < kNodes; ++i, ++made) {
            if (i % 2) {
                NodeElement* b = NodeElement::CreateNode(nullptr, kTagB, nullptr, nullptr);
                auto* a = new NodeAttr(nullptr, kAttrClass);
                a->SetSourceValue("word");
                b->AddAttribute(a, false);
                p->AddLastChild(b);
            } else {
                p->AddLastChild(new NodeText(nullptr, "Some words of text "));
            }
        }
    }
    return root;
}

void BuildAndDestroyWideTree(benchmark::State& state) {
    for (auto _ : state) {
        Node* root = BuildPage();
        benchmark::DoNotOptimize(root);
        delete root;
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BuildAndDestroyWideTree)->Unit(benchmark::kMillisecond);

void WalkWideTree(benchmark::State& state) {
    Node* root = BuildPage();
    for (auto _ : state) {
        NodeIterator walk(root, nullptr);
        long count = 0;
        for (Node* n = walk.GetNext(); n; n = walk.GetNext()) count += n->GetTag() == kTagB;
        benchmark::DoNotOptimize(count);
    }
    delete root;
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(WalkWideTree)->Unit(benchmark::kMillisecond);

// A chain a million elements deep: markup can nest without limit, and nothing may recurse.
void BuildAndDestroyDeepTree(benchmark::State& state) {
    for (auto _ : state) {
        auto* root = new Node(nullptr, 0, kNodeTypeRoot);
        Node* deepest = root;
        for (int i = 0; i < kNodes; ++i) {
            Node* e = NodeElement::CreateNode(nullptr, kTagDiv, nullptr, nullptr);
            deepest->AddLastChild(e);
            deepest = e;
        }
        delete root;
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BuildAndDestroyDeepTree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
