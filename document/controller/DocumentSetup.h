#pragma once

// What page documents need from program start to quit: the network error collector they
// report to, the URL code's knowledge of the markup vocabulary (the content sniffer asks it
// which names are tags), layout's maker of the boxes elements get from their display, and the shared cache of text styles. The program calls Initialize before it opens its first page and
// Finalize after the last document is gone; tools that load pages do the same.

class DocumentSetup {
public:
    static void Initialize();
    static void Finalize();
};
