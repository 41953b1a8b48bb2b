#pragma once

// Forward declarations of the framework's classes, for headers that only point at them.

class EventSource;
class LApplication;
class LAttachable;
class LAttachment;
class LBroadcaster;
class LCommander;
class LException;
class LFileStream;
class LHandleStream;
class LListener;
class LPeriodical;
class LStream;
class LTempFileStream;
class LThread;
class ScriptedEventSource;
class StUnlockBaton;
class UMainThread;
struct EventRecord;
