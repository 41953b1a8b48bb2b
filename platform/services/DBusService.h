#pragma once

// The program's own interface on the desktop's session bus: a well-known name it owns, one
// object with one interface described by its introspection XML, whose method calls and
// property reads and writes go to a handler on the main thread, and the signals it sends.
// Other programs of the same user drive the browser through it (open a URL, list and close
// windows, fetch to a file); calls from any other user are refused.
//
// The bus's traffic is kept in a main context of its own, which Dispatch turns without
// waiting, so calls are handled only between the program's event-loop passes.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/toolbox/Types.h"

// The values the interface uses: D-Bus types b, i, u, s, ai, as and ay.
using DBusValue =
    std::variant<bool, SInt32, UInt32, std::string, std::vector<SInt32>, std::vector<std::string>, std::vector<UInt8>>;

class DBusService {
public:
    class Handler {
    public:
        virtual ~Handler();
        // A method call with its in arguments; true with the out arguments in their order, or
        // false with a message (the caller gets the error org.freedesktop.DBus.Error.Failed).
        virtual bool Call(const std::string& inMethod, const std::vector<DBusValue>& inArguments,
                          std::vector<DBusValue>& outResults, std::string& outError) = 0;
        virtual std::optional<DBusValue> GetProperty(const std::string& inName) = 0;
        virtual bool SetProperty(const std::string& inName, const DBusValue& inValue) = 0;
    };

    // Owns the name and offers the object at the path; null (with the reason in outError)
    // without a session bus, when the XML does not describe exactly one interface, or when
    // another program owns the name.
    static std::unique_ptr<DBusService> Start(const std::string& inBusName, const std::string& inObjectPath,
                                              const std::string& inIntrospection, Handler& inHandler,
                                              std::string& outError);
    ~DBusService();
    DBusService(const DBusService&) = delete;
    DBusService& operator=(const DBusService&) = delete;

    // Handles the calls that arrived since the last time; never waits.
    void Dispatch();
    // Sends one of the interface's signals to whoever listens.
    void EmitSignal(const std::string& inName, const std::vector<DBusValue>& inArguments);

    // The connection, kept by the desktop module (platform/services/DesktopModule.h).
    struct State;

private:
    explicit DBusService(State* inState);
    State* mState;
};
