package netscape.javascript;

/**
 * A script object as Java code sees it. The JDK's jdk.jsobject module supplies this class where
 * it exists (and then this copy is never loaded); this one stands in on JDKs without it.
 */
public abstract class JSObject {
    protected JSObject() {}

    public abstract Object call(String methodName, Object... arguments) throws JSException;
    public abstract Object eval(String text) throws JSException;
    public abstract Object getMember(String name) throws JSException;
    public abstract void setMember(String name, Object value) throws JSException;
    public abstract void removeMember(String name) throws JSException;
    public abstract Object getSlot(int index) throws JSException;
    public abstract void setSlot(int index, Object value) throws JSException;
}
