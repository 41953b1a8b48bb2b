/*
 * Routes plug-in calls to the installed object, or to a do-nothing default; an installed object
 * must be replaced before it dies.
 */
#include "document/controller/PluginScripting.h"

namespace {

PluginScripting sNoPlugins;
PluginScripting* sAnswers = nullptr;

}  // namespace

PluginScripting::~PluginScripting() = default;

void PluginScripting::Call(Document&, MessageT, void*) {}

PluginScripting& GetPluginScripting() { return sAnswers != nullptr ? *sAnswers : sNoPlugins; }

void SetPluginScripting(PluginScripting* answers) { sAnswers = answers; }
