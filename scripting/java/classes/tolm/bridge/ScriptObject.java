package tolm.bridge;

import java.lang.ref.Cleaner;
import java.util.concurrent.ConcurrentLinkedQueue;
import netscape.javascript.JSObject;

/**
 * A script object of a page, as the browser hands it to Java. One is made each time a script
 * object crosses into Java; every method is answered by the page's script engine through the
 * natives the browser registers. While an instance lives, the script object it names stays
 * alive.
 */
public final class ScriptObject extends JSObject {
    private static final Cleaner CLEANER = Cleaner.create();
    // Handles of collected instances, given back to the engine on its own thread at its next
    // collection: the cleaner's thread must not enter the engine.
    private static final ConcurrentLinkedQueue<Integer> RELEASED = new ConcurrentLinkedQueue<>();

    private final int jsObjectPointer;

    public ScriptObject(int handle) {
        jsObjectPointer = handle;
        jsAddToGCRoot(handle);
        CLEANER.register(this, () -> RELEASED.add(handle));
    }

    /** Called by the browser during its script collection. */
    static void releaseCollected() {
        for (Integer handle; (handle = RELEASED.poll()) != null;)
            jsRemoveFromGCRoot(handle);
    }

    @Override
    public Object getMember(String name) { return jsGetMember(jsObjectPointer, name); }
    @Override
    public void setMember(String name, Object value) { jsSetMember(jsObjectPointer, name, value); }
    @Override
    public void removeMember(String name) { jsRemoveMember(jsObjectPointer, name); }
    @Override
    public Object getSlot(int index) { return jsGetSlot(jsObjectPointer, index); }
    @Override
    public void setSlot(int index, Object value) { jsSetSlot(jsObjectPointer, index, value); }
    @Override
    public Object call(String name, Object... arguments) { return jsCall(jsObjectPointer, name, arguments); }
    @Override
    public Object eval(String text) { return jsEval(jsObjectPointer, text); }

    /** The window of the page whose applet element holds the applet. */
    @SuppressWarnings("removal")
    public static JSObject getWindow(java.applet.Applet applet) { return getWindowNative(applet); }

    @Override
    public String toString() {
        Object text = jsCall(jsObjectPointer, "toString", null);
        return text == null ? "null" : text.toString();
    }

    @Override
    public boolean equals(Object other) {
        return other instanceof ScriptObject && ((ScriptObject) other).jsObjectPointer == jsObjectPointer;
    }

    @Override
    public int hashCode() { return jsObjectPointer; }

    private static native void jsAddToGCRoot(int handle);
    private static native void jsRemoveFromGCRoot(int handle);
    @SuppressWarnings("removal")
    private static native JSObject getWindowNative(java.applet.Applet applet);
    private static native Object jsEval(int handle, String text);
    private static native Object jsCall(int handle, String name, Object[] arguments);
    private static native Object jsGetMember(int handle, String name);
    private static native Object jsGetSlot(int handle, int index);
    private static native void jsRemoveMember(int handle, String name);
    private static native void jsSetMember(int handle, String name, Object value);
    private static native void jsSetSlot(int handle, int index, Object value);
}
