import netscape.javascript.JSObject;

/** Java code of the tests: it reaches the page's script objects through JSObject, and has fields and overloads of every kind. */
public class TolmProbe {
    public static byte byteField;
    public static char charField;
    public static long longField = (1L << 53) + 1;
    public static Object objectField;
    public static int[] arrayField = {1, 2};
    public int count;

    public static Object member(JSObject object, String name) { return object.getMember(name); }
    public static void setMember(JSObject object, String name, Object value) { object.setMember(name, value); }
    public static Object slot(JSObject object, int index) { return object.getSlot(index); }
    public static void setSlot(JSObject object, int index, Object value) { object.setSlot(index, value); }
    public static Object call(JSObject object, String name, Object[] arguments) { return object.call(name, arguments); }
    public static Object eval(JSObject object, String text) { return object.eval(text); }
    public static void remove(JSObject object, String name) { object.removeMember(name); }
    public static JSObject same(JSObject object) { return object; }
    public static String kind(Object value) { return value == null ? "null" : value.getClass().getName(); }

    public static String m(int value) { return "int"; }
    public static String m(String value) { return "String"; }
    public static String n(String value) { return "String"; }
    public static String n(Object value) { return "Object"; }
    public static String b(boolean value) { return "boolean"; }
}
