/*
 * Checks the property storage of script objects and what is built on it: attributes, prototype
 * lookups, enumeration order, index names, watch hooks, shared records, lists and instance tests.
 * Put and addProperty place ZephProperty records in an object; Get, findProperty and the
 * enumeration then have to find them again, whether the object is small or has grown a hash table.
 * The tests run in the global engine, made active by the fixture. A pending error outlives the
 * call that raised it, so tests reset it before they go on.
 */
#include "tests/zeph/ZephTestSupport.h"

#include "zeph/ZephFunction.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeNumber.h"
#include "zeph/ZephTypeObject.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// Lets a lambda stand as a script function, so a test can see the arguments and choose the result.
// The name hook and the length 3 given to the base are what
// FunctionsTestInstancesAlongThePrototypeChain reads back.
class TestFunction final : public ZephFunction {
public:
    TestFunction(Zeph* engine, std::function<ZephValue(ZephList*)> body)
        : ZephFunction(engine, "hook", nullptr, 3), mBody(std::move(body)) {}
    ZephValue Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) override { return mBody(arguments); }

private:
    std::function<ZephValue(ZephList*)> mBody;
};

// Lists the names of an object and its prototypes in enumeration order. A name found on both
// levels appears once, in the prototype's place. The texts are copied, so the result does not
// depend on the enumeration staying alive.
std::vector<std::string> Names(const ZephTypeObject* object) {
    ZephNameEnum names(object, true);
    std::vector<std::string> result;
    names.initFirstName();
    while (const char* name = names.getNextName()) result.push_back(name);
    return result;
}

}  // namespace

class ZephObjects : public ZephTest {
protected:
    void SetUp() override {
        ZephTest::SetUp();
        engine = ZephGlobals::zeph;
        active.emplace(engine);
    }
    void TearDown() override {
        active.reset();
        ZephTest::TearDown();
    }
    ZephValue Int(int32_t n) { return ZephGlobals::getInt(engine, n); }
    // A null value becomes -999, which no test expects, so a missing value fails the comparison
    // instead of being dereferenced.
    double Number(ZephValue value) { return value ? value->toNumValue() : -999; }

    Zeph* engine = nullptr;
    std::optional<StActiveEngine> active;
};

TEST_F(ZephObjects, AttributesGuardWritesAndDeletes) {
    auto* prototype = new ZephTypeObject(engine, nullptr);
    auto* object = new ZephTypeObject(engine, prototype);
    // The last argument false skips the write check; the attributes are stored with the record.
    object->Put("fixed", Int(1), prReadOnly | prDontDelete, false);
    prototype->Put("inherited", Int(2), prReadOnly, false);
    object->Put("plain", Int(3));

    // The cases share one object and run in order, each writing 9 and then deleting the name.
    const struct {
        const char* name;
        double afterWrite;  // after Put(name, 9) with the check
        ZephValue deleted;  // what Delete answers
    } cases[] = {
        {"fixed", 1, ZephGlobals::globalFalse},     // ReadOnly: the write is dropped silently
        {"inherited", 2, ZephGlobals::globalTrue},  // ReadOnly on the prototype: no own record made
        {"plain", 9, ZephGlobals::globalTrue},
        {"absent", 9, ZephGlobals::globalTrue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        object->Put(c.name, Int(9));
        EXPECT_FALSE(ZephErrors::isError());
        EXPECT_EQ(Number(object->Get(c.name)), c.afterWrite);
        // Delete answers false for the DontDelete record; a name without an own record, such as
        // inherited, counts as deleted.
        EXPECT_EQ(object->Delete(c.name), c.deleted);
    }
    EXPECT_EQ(object->findProperty("inherited"), nullptr);
    EXPECT_EQ(Number(prototype->Get("inherited")), 2);
    EXPECT_NE(object->findProperty("fixed"), nullptr);
    EXPECT_EQ(object->Get("plain"), ZephGlobals::globalUndefined);
    EXPECT_EQ(object->Delete(nullptr), ZephGlobals::globalTrue);

    // Writes that skip the check reach the record and take the new attributes.
    object->Put("fixed", Int(5), prNone, false);
    EXPECT_EQ(Number(object->Get("fixed")), 5);
    // The rewrite above replaced the attributes with prNone, so the delete refused in the loop now
    // succeeds.
    EXPECT_EQ(object->Delete("fixed"), ZephGlobals::globalTrue);
}

TEST_F(ZephObjects, LookupsFollowThePrototypeChain) {
    auto* grand = new ZephTypeObject(engine, nullptr);
    auto* parent = new ZephTypeObject(engine, grand);
    auto* child = new ZephTypeObject(engine, parent);
    grand->Put("g", Int(1));
    parent->Put("p", Int(2));
    parent->Put("shadowed", Int(3));
    // The nearest record wins: child answers 4 and the 3 of parent stays hidden.
    child->Put("shadowed", Int(4));

    EXPECT_EQ(Number(child->Get("g")), 1);
    EXPECT_EQ(Number(child->Get("p")), 2);
    EXPECT_EQ(Number(child->Get("shadowed")), 4);
    // Get turns a missing name into undefined, while getPropertyValue gives null, so a caller of
    // the latter can tell that nothing was found.
    EXPECT_EQ(child->Get("none"), ZephGlobals::globalUndefined);
    EXPECT_EQ(child->getPropertyValue("none"), nullptr);
    EXPECT_TRUE(child->HasProperty("g", false));
    EXPECT_FALSE(child->HasProperty("g", true));
    EXPECT_EQ(child->getProperty("p", false), parent->findProperty("p"));
    EXPECT_EQ(child->getProperty("p", true), nullptr);
    EXPECT_TRUE(child->CanPut("g"));
    // The rewrite makes g read-only two levels up; CanPut follows the chain, so child may no
    // longer create a g of its own.
    grand->Put("g", Int(1), prReadOnly, false);
    EXPECT_FALSE(child->CanPut("g"));
}

TEST_F(ZephObjects, EnumeratesOwnNamesInInsertionOrderThenThePrototypes) {
    auto* prototype = new ZephTypeObject(engine, nullptr);
    prototype->Put("p", Int(1));
    prototype->Put("b", Int(1));
    auto* object = new ZephTypeObject(engine, prototype);
    object->Put("a", Int(1));
    object->Put("b", Int(1));
    object->Put("c", Int(1), prDontEnum, false);  // listed; for-in skips it when it reads
    // The name b exists on both levels and is listed once, after p, in the place the prototype
    // gives it.
    EXPECT_EQ(Names(object), (std::vector<std::string>{"a", "c", "p", "b"}));

    // Deleting and adding again moves a name to the end; a rewrite keeps its place.
    object->Delete("a");
    object->Put("a", Int(2));
    object->Put("c", Int(2), prNone, false);
    // Own records now run b, c, a; with b again listed at the prototype, that leaves c, a, p, b.
    EXPECT_EQ(Names(object), (std::vector<std::string>{"c", "a", "p", "b"}));
}

TEST_F(ZephObjects, LargeTablesKeepOrderAndFindEveryName) {
    // Enough names to grow the hash several times; ELF hashes of "k16" and "k0" style names
    // share buckets modulo small sizes, which the chains must tell apart.
    auto* object = new ZephTypeObject(engine, nullptr);
    constexpr int kCount = 3000;
    for (int i = 0; i < kCount; ++i) object->Put(("k" + std::to_string(i)).c_str(), Int(i % 200));
    // Deletes the even names, which leaves k1, k3 and so on up to k2999: 1500 records.
    for (int i = 0; i < kCount; i += 2) object->Delete(("k" + std::to_string(i)).c_str());
    EXPECT_EQ(object->getPropertyCount(), kCount / 2);
    std::vector<std::string> names = Names(object);
    ASSERT_EQ(names.size(), std::size_t(kCount / 2));
    // Here n counts the names left and i is the number in the name: n = 0 meets k1, n = 1 meets
    // k3, n = 1499 meets k2999.
    for (int i = 1, n = 0; i < kCount; i += 2, ++n) {
        ASSERT_EQ(names[std::size_t(n)], "k" + std::to_string(i));
        ASSERT_EQ(Number(object->Get(names[std::size_t(n)].c_str())), i % 200);
        ASSERT_EQ(object->findProperty(("k" + std::to_string(i - 1)).c_str()), nullptr);
    }
    // Two names that land in one bucket of the 23 the hash was once taken modulo.
    EXPECT_EQ(ZephTypeObject::hashCode("a") % 23, ZephTypeObject::hashCode("x") % 23);
    // The ELF hash of one character is its code: 97 and 120 both leave 5 modulo 23. A lookup has
    // to compare the names, not just the buckets.
    auto* small = new ZephTypeObject(engine, nullptr);
    small->Put("a", Int(1));
    small->Put("x", Int(2));
    EXPECT_EQ(Number(small->Get("a")), 1);
    EXPECT_EQ(Number(small->Get("x")), 2);
}

TEST_F(ZephObjects, LargeTablesHideOlderRecordsOfOneNameAndFindThemAgainAfterDeletes) {
    // Records added straight into a table may repeat a name: the newest hides the older one
    // through growth of the table and deletes around it, and deleting it shows the older one.
    auto* object = new ZephTypeObject(engine, nullptr);
    auto* older = new ZephProperty("dup", Int(1), prNone);
    auto* newer = new ZephProperty("dup", Int(2), prNone);
    // Unlike Put, addProperty does not reuse an existing record of the name, so both records
    // called dup end up in the object.
    object->addProperty(older);
    for (int i = 0; i < 20; ++i) object->Put(("n" + std::to_string(i)).c_str(), Int(i));
    object->addProperty(newer);
    for (uint32_t i = 0; i < 300; ++i) object->addProperty(new ZephProperty(i, Int(int32_t(i)), prNone));
    EXPECT_EQ(object->findProperty("dup"), newer);
    // Removes 0, 3, 6 up to 297, which is 100 of the 300, by the text form of the index.
    for (uint32_t i = 0; i < 300; i += 3) object->Delete(std::to_string(i).c_str());
    for (int i = 0; i < 20; i += 2) object->Delete(("n" + std::to_string(i)).c_str());
    EXPECT_EQ(object->findProperty("dup"), newer);
    for (uint32_t i = 0; i < 300; ++i) {
        ZephProperty* found = object->findIndexProperty(i);
        // A record must be missing exactly when its index is divisible by 3; the value check then
        // catches a lookup that leads to the wrong record.
        ASSERT_EQ(found == nullptr, i % 3 == 0) << i;
        if (found) {
            ASSERT_EQ(Number(found->getValue()), i);
        }
    }
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(object->findProperty(("n" + std::to_string(i)).c_str()) == nullptr, i % 2 == 0);
    // Delete takes one record at a time, the newest first, so the name needs two deletes to
    // disappear.
    EXPECT_EQ(object->Delete("dup"), ZephGlobals::globalTrue);
    EXPECT_EQ(object->findProperty("dup"), older);
    EXPECT_EQ(object->Delete("dup"), ZephGlobals::globalTrue);
    EXPECT_EQ(object->findProperty("dup"), nullptr);
    object->Put("dup", Int(3));
    EXPECT_EQ(Number(object->Get("dup")), 3);
    EXPECT_EQ(object->getPropertyCount(), 200 + 10 + 1);
}

TEST_F(ZephObjects, AnObjectThatHadATableFindsTheRecordsAddedAfterDeletes) {
    // Once past eight records an object finds them through a table; emptied, or down to a few,
    // it finds the records added next (they went unseen: read as missing, never deleted).
    auto* emptied = new ZephTypeObject(engine, nullptr);
    auto* thinned = new ZephTypeObject(engine, nullptr);
    for (int i = 0; i < 20; ++i) {
        emptied->Put(("k" + std::to_string(i)).c_str(), Int(i));
        thinned->Put(("k" + std::to_string(i)).c_str(), Int(i));
    }
    for (int i = 0; i < 20; ++i) emptied->Delete(("k" + std::to_string(i)).c_str());
    // Starts at 1, so k0 stays and this object is thinned to one record, while the other is
    // emptied.
    for (int i = 1; i < 20; ++i) thinned->Delete(("k" + std::to_string(i)).c_str());
    for (ZephTypeObject* object : {emptied, thinned}) {
        object->Put("x", Int(1));
        object->Put("y", Int(2));
        EXPECT_EQ(Number(object->Get("x")), 1);
        EXPECT_TRUE(object->HasProperty("y", true));
        EXPECT_EQ(object->Delete("x"), ZephGlobals::globalTrue);
        EXPECT_EQ(object->findProperty("x"), nullptr);
    }
    EXPECT_EQ(Names(emptied), std::vector<std::string>({"y"}));
    EXPECT_EQ(Names(thinned), std::vector<std::string>({"k0", "y"}));
}

TEST_F(ZephObjects, NamesOfEveryLengthFindTheirOwnRecord) {
    // Short names live in the record, longer ones are shared between records: names across
    // that edge, alike in their first bytes or their last, are each found as themselves, in a
    // small object and in a table, and keep their text after others of the name are gone.
    const std::vector<std::string> names = {"",
                                            "a",
                                            "abcdefg",
                                            "abcdefgh",
                                            "abcdefgi",
                                            "bbcdefgh",
                                            "abcdefghijklmno",
                                            "abcdefghijklmnop",
                                            "xbcdefghijklmnop",
                                            "abcdefghijklmnopq",
                                            "prototype",
                                            "prototypes",
                                            std::string(40, 'z'),
                                            std::string(41, 'z')};
    auto* small = new ZephTypeObject(engine, nullptr);
    auto* large = new ZephTypeObject(engine, nullptr);
    // Twenty fillers put this object past eight records, so the names under test go into a table
    // from the start. Their value -1 cannot pass for a position in names.
    for (int i = 0; i < 20; ++i) large->Put(("filler" + std::to_string(i)).c_str(), Int(-1));
    for (size_t i = 0; i < names.size(); ++i) {
        // Stopping at eight names keeps this object at a size that does not yet use a table.
        if (i < 8) small->Put(names[i].c_str(), Int(int32_t(i)));
        large->Put(names[i].c_str(), Int(int32_t(i)));
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (i < 8) {
            ASSERT_NE(small->findProperty(names[i].c_str()), nullptr) << names[i];
            EXPECT_EQ(Number(small->Get(names[i].c_str())), double(i)) << names[i];
            EXPECT_EQ(small->findProperty(names[i].c_str())->getName(), names[i]);
        }
        ASSERT_NE(large->findProperty(names[i].c_str()), nullptr) << names[i];
        EXPECT_EQ(Number(large->Get(names[i].c_str())), double(i)) << names[i];
        EXPECT_EQ(large->findProperty(names[i].c_str())->getName(), names[i]);
    }
    // Near misses: one letter longer than a stored name, one letter shorter, and a different last
    // letter.
    EXPECT_EQ(small->findProperty("abcdefghi"), nullptr);
    EXPECT_EQ(large->findProperty("abcdefghijklmn"), nullptr);
    EXPECT_EQ(large->findProperty("prototypez"), nullptr);
    // The small object gives up its record while the large one still has a record of the same
    // name, whose text must survive.
    small->Delete("abcdefgh");
    EXPECT_EQ(small->findProperty("abcdefgh"), nullptr);
    EXPECT_STREQ(large->findProperty("abcdefgh")->getName(), "abcdefgh");
    // Index records name themselves when asked, long indices too.
    auto* index = new ZephProperty(uint32_t(4294967294u), Int(1), prNone);
    large->addProperty(index);
    EXPECT_STREQ(index->getName(), "4294967294");
    EXPECT_EQ(large->findProperty("4294967294"), index);
}

TEST_F(ZephObjects, LongNamesThatComeAndGoDoNotPileUp) {
    // Every name a script makes from data takes memory while a record has it, and gives it
    // back some time after the last such record goes: a run making new names all the time
    // stays within a bound.
    auto* object = new ZephTypeObject(engine, nullptr);
    // Numbers run on from round to round, round 1 making 500 to 999, so every name is new and an
    // earlier one cannot serve again.
    auto round = [&](int number) {
        for (int i = 0; i < 500; ++i) object->Put(("a long name, " + std::to_string(number * 500 + i)).c_str(), Int(i));
        for (int i = 0; i < 500; ++i) object->Delete(("a long name, " + std::to_string(number * 500 + i)).c_str());
    };
    round(0);
    // Measured after one round, so that what the object and the name storage take once is not
    // counted as growth.
    const size_t afterFirst = ZephMemory::getUsed();
    for (int number = 1; number < 200; ++number) round(number);
    // The 199 further rounds make 99500 names of at least 16 characters, over 1.5 million bytes of
    // text; keeping them would break the 64 KB bound many times over.
    EXPECT_LT(ZephMemory::getUsed(), afterFirst + 64 * 1024);
    EXPECT_EQ(object->getPropertyCount(), 0);
}

TEST_F(ZephObjects, ArrayIndexNamesMeetTheirTextForms) {
    auto* object = new ZephTypeObject(engine, nullptr);
    object->Put("7", Int(7));
    // 7 came in by its text and 12 comes in by its number; the checks below then look each up by
    // the other form.
    auto* record = new ZephProperty(uint32_t(12), Int(12), prNone);
    object->addProperty(record);
    object->Put("01", Int(1));          // not an index: a name of its own
    object->Put("4294967295", Int(5));  // 2^32 - 1 is no index either

    EXPECT_EQ(object->findIndexProperty(7), object->findProperty("7"));
    EXPECT_TRUE(object->findProperty("7")->isIndex());
    EXPECT_EQ(Number(object->Get("12")), 12);
    EXPECT_STREQ(record->getName(), "12");
    EXPECT_EQ(object->findIndexProperty(1), nullptr);
    EXPECT_EQ(Number(object->Get("01")), 1);
    EXPECT_FALSE(object->findProperty("4294967295")->isIndex());
    // The number that is no index still finds its record, through its text name.
    EXPECT_EQ(object->findIndexProperty(0xFFFFFFFFu), object->findProperty("4294967295"));
    EXPECT_EQ(Names(object), (std::vector<std::string>{"7", "12", "01", "4294967295"}));

    uint32_t index = 0;
    EXPECT_TRUE(ZephProperty::ParseArrayIndex("4294967294", &index));
    EXPECT_EQ(index, 4294967294u);
    EXPECT_FALSE(ZephProperty::ParseArrayIndex("-1", &index));
    EXPECT_FALSE(ZephProperty::ParseArrayIndex("1a", &index));
    EXPECT_FALSE(ZephProperty::ParseArrayIndex("", &index));
}

TEST_F(ZephObjects, RefusesARecordThatIsAlreadyInATable) {
    auto* object = new ZephTypeObject(engine, nullptr);
    auto* record = new ZephProperty("only", Int(1), prNone);
    EXPECT_TRUE(object->addProperty(record));
    EXPECT_FALSE(object->addProperty(record));
    // The record itself knows that it is in use, so a different object refuses it too.
    EXPECT_FALSE((new ZephTypeObject(engine, nullptr))->addProperty(record));
    ASSERT_EQ(global.reports.size(), 2u);
    EXPECT_EQ(global.reports[0].kind, 1);
    EXPECT_EQ(FakeZephUTF8(global.reports[0].text), "\"Property already in use\": " + ResourceText(10011, 7));
    EXPECT_EQ(object->getPropertyCount(), 1);
}

TEST_F(ZephObjects, WatchHooksReplaceOrRefuseWrites) {
    auto* object = new ZephTypeObject(engine, nullptr);
    object->Put("x", Int(0));
    std::vector<double> seen;
    // The hook gets the name, the old value and the proposed one, here 0 and 1; what it returns is
    // stored, so the property becomes 5 and not 1.
    object->addToWatchList("x", new TestFunction(engine, [&](ZephList* arguments) -> ZephValue {
                               EXPECT_EQ(Text(arguments->getValue(0)), "x");
                               seen.push_back(arguments->getValue(1)->toNumValue());
                               seen.push_back(arguments->getValue(2)->toNumValue());
                               return Int(5);
                           }));
    object->Put("x", Int(1));
    EXPECT_EQ(Number(object->Get("x")), 5);
    EXPECT_EQ(seen, (std::vector<double>{0, 1}));

    // A hook that throws leaves the property as it was.
    object->addToWatchList("x", new TestFunction(engine, [&](ZephList*) -> ZephValue {
                               ZephErrors::throwException(Int(3));
                               return nullptr;
                           }));
    object->Put("x", Int(2));
    EXPECT_TRUE(ZephErrors::isException());
    ZephErrors::resetError();
    EXPECT_EQ(Number(object->Get("x")), 5);

    object->removeFromWatchList("x");
    object->Put("x", Int(2));
    EXPECT_EQ(Number(object->Get("x")), 2);
    object->addToWatchList("x", Int(4));  // not an object: no hook
    object->Put("x", Int(6));
    EXPECT_EQ(Number(object->Get("x")), 6);
}

TEST_F(ZephObjects, SharedRecordsWriteThroughEachOther) {
    // A formal parameter and its element of the arguments object.
    auto* activation = new ZephTypeObject(engine, nullptr);
    auto* arguments = new ZephTypeObject(engine, nullptr);
    auto* parameter = new ZephProperty("a", Int(1), prDontDelete);
    // Passing parameter ties the element to it, so a write to either record shows in the other.
    auto* element = new ZephProperty("0", Int(1), prDontEnum | prDontDelete, parameter);
    activation->addProperty(parameter);
    arguments->addProperty(element);

    arguments->Put("0", Int(7));
    EXPECT_EQ(Number(activation->Get("a")), 7);
    activation->Put("a", Int(8));
    EXPECT_EQ(Number(arguments->Get("0")), 8);

    // Cutting the tie keeps the last shared value: the element stays at 8 while the parameter goes
    // on to 9.
    element->clearSharedProperty();
    activation->Put("a", Int(9));
    EXPECT_EQ(Number(arguments->Get("0")), 8);
}

TEST_F(ZephObjects, ListsAndNameListsKeepTheirOrder) {
    ZephList list(engine);
    list.addValue(Int(1));
    list.addValue(nullptr);
    list.addValue(Int(2));
    EXPECT_EQ(list.getCount(), 2);
    // Positions outside 0 to count - 1 give undefined rather than null.
    EXPECT_EQ(list.getValue(-1), ZephGlobals::globalUndefined);
    EXPECT_EQ(list.getValue(2), ZephGlobals::globalUndefined);
    list.removeFirst();
    EXPECT_EQ(Number(list.getValue(0)), 2);

    // A reference is resolved on the way in; one that cannot be read adds nothing.
    auto* holder = new ZephTypeObject(engine, nullptr);
    holder->Put("v", Int(4));
    list.addValue(new ZephTypeReference(engine, holder, "v"));
    EXPECT_EQ(Number(list.getValue(1)), 4);
    // With no base object the name cannot be resolved: an exception is left pending and the list
    // keeps its two values.
    list.addValue(new ZephTypeReference(engine, nullptr, "missing"));
    EXPECT_EQ(list.getCount(), 2);
    EXPECT_TRUE(ZephErrors::isException());
    ZephErrors::resetError();

    // Without an object the list starts empty and is filled by hand. Unlike an enumeration it
    // keeps duplicates, so a, a and b make three.
    ZephNameEnum parameters(nullptr, false);
    EXPECT_TRUE(parameters.addName("a"));
    EXPECT_TRUE(parameters.addName("a"));
    EXPECT_FALSE(parameters.addName(nullptr));
    EXPECT_TRUE(parameters.addName("b"));
    EXPECT_EQ(parameters.getCount(), 3);
    EXPECT_STREQ(parameters.getNextName(), "a");
    EXPECT_TRUE(parameters.hasName("b"));
    // A null name is reported as present, although addName refuses to store it.
    EXPECT_TRUE(parameters.hasName(nullptr));
    EXPECT_FALSE(parameters.hasName("c"));
}

TEST_F(ZephObjects, ClassNamesAndDefaultInternalOperations) {
    auto* object = new ZephTypeObject(engine, nullptr);
    EXPECT_STREQ(object->getClassName(), "Object");
    object->setClass(103);
    EXPECT_STREQ(object->getClassName(), "XMLSerializer");
    // 104 is out of range, and setClass falls back to class 0 instead of keeping 103.
    object->setClass(104);
    EXPECT_EQ(object->getClass(), 0);
    EXPECT_STREQ(ZephTypeObject::getClassName(72), "HTMLEmbedElement");
    EXPECT_STREQ(ZephTypeObject::getClassName(200), "");

    // Operations a plain object does not support. The loop resets the exception after each, so a
    // later case cannot pass on an earlier one's.
    const struct {
        const char* what;
        std::function<void()> operation;
    } refusals[] = {
        {"call", [&] { EXPECT_EQ(object->Call(nullptr, nullptr, nullptr), nullptr); }},
        {"construct", [&] { EXPECT_EQ(object->Construct(nullptr, nullptr), nullptr); }},
        {"instanceof", [&] { EXPECT_FALSE(object->HasInstance(object)); }},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        r.operation();
        EXPECT_TRUE(ZephErrors::isException());
        ZephErrors::resetError();
    }
    EXPECT_FALSE(object->canCall());
    EXPECT_EQ(object->invokeMethod("missing", nullptr), nullptr);
}

TEST_F(ZephObjects, FunctionsTestInstancesAlongThePrototypeChain) {
    auto* function = new TestFunction(engine, [](ZephList*) { return nullptr; });
    auto* prototype = new ZephTypeObject(engine, nullptr);
    function->Put("prototype", prototype);
    // The prototype sits two links above instance, so the check has to walk past the object in
    // between.
    auto* instance = new ZephTypeObject(engine, new ZephTypeObject(engine, prototype));
    EXPECT_TRUE(function->HasInstance(instance));
    EXPECT_FALSE(function->HasInstance(prototype));  // the chain starts above the value
    EXPECT_FALSE(function->HasInstance(Int(1)));
    EXPECT_STREQ(function->getName(), "hook");
    EXPECT_EQ(Number(function->Get("length")), 3);
    EXPECT_EQ(Text(function->Get("name")), "hook");

    // The function's prototype is now no object. A primitive is turned down before that matters,
    // so no error arises; an object gets as far as the prototype and raises one.
    function->Put("prototype", Int(1));
    EXPECT_FALSE(function->HasInstance(Int(1)));  // a primitive never asks
    EXPECT_FALSE(ZephErrors::isError());
    EXPECT_FALSE(function->HasInstance(instance));
    EXPECT_TRUE(ZephErrors::isException());  // runtime error 28
    ZephErrors::resetError();
}
