package netscape.javascript;

/** A script request that failed; the JDK's jdk.jsobject module supplies it where it exists. */
public class JSException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    public JSException() {}

    public JSException(String message) { super(message); }
}
