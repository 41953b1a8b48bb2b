#pragma once

// The plug-in side's answers to page scripts' plug-in calls, installed by Plugins::Init.

class PluginScripting;

PluginScripting& PluginScriptCalls();
