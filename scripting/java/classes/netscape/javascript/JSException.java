package netscape.javascript;

/** A script request that the page refused or that failed. */
public class JSException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    public JSException() {}

    public JSException(String message) { super(message); }
}
