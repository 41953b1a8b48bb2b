#pragma once

// The browser functions a plug-in calls (they arrive from its host as requests, while the
// browser waits for the plug-in) and the browser's scripting objects handed to plug-ins: the
// page's window object, through which a plug-in invokes and evaluates script in its page, and
// the plug-in's element object. A plug-in names them by numbers; each belongs to one instance
// and goes when the plug-in releases it or the instance ends.

#include <cstdint>
#include <string>
#include <string_view>

class Document;
class PluginHandler;
class PluginObject;

class PluginCallback {
public:
    // Carries out one request of the module's host; the answer frame.
    static std::string Serve(PluginHandler* inModule, const std::string& inRequest);
    // The instance's window (inElement false) or element object: its number, made when new,
    // with one more reference; 0 when the instance has no document (or element).
    static uint32_t GetObject(PluginObject* inInstance, bool inElement);
    // Forgets every object of the instance.
    static void ForgetObjects(PluginObject* inInstance);
    // Evaluates script text in the instance's page; false without a page that runs scripts.
    // outResult gets the result as text (empty: none).
    static bool EvaluateInPage(PluginObject* inInstance, const std::string& inScript, std::string& outResult);
    // Whether scripts run in the page (its site's setting, else the global one).
    static bool ScriptsAllowed(Document* inDocument);
    // The text invoke evaluates: name(arg,arg,...), the arguments written as script values
    // (strings as quoted literals); empty when inName is not a plain script name.
    static std::string InvokeText(const std::string& inName, const std::string& inArgs);
    // An eval call of the script as one quoted literal: it runs exactly as the plug-in wrote it.
    static std::string EvalText(const std::string& inScript);
    // Text as a script string literal in double quotes, every character that could end it escaped.
    static std::string QuoteText(std::string_view inText);
};
