/*
 * Checks that Node::child returns the first element child whose name matches exactly, passing over
 * text, comments, grandchildren and names that only share a prefix, and that asking a null node
 * throws the object-not-set error.
 */
#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/xml.h"

using namespace vistrel;

TEST(XmlChild, FindsTheFirstElementChildOfExactlyThatName) {
    xml::Document doc;
    ASSERT_TRUE(doc.loadXml("<P>text<!--RegNr--><Reg>1</Reg><RegNrX>2</RegNrX><RegNr>3</RegNr>"
                            "<RegNr>4</RegNr><Q><ID>5</ID></Q></P>"));
    const xml::Node p = doc.root();
    EXPECT_EQ(p.child("RegNr").text(), "3");
    EXPECT_EQ(p.child("Reg").text(), "1");
    EXPECT_TRUE(p.child("ID").isNull());  // children only
    EXPECT_TRUE(p.child("").isNull());
    EXPECT_TRUE(p.child("R").isNull());
    try {
        xml::Node().child("RegNr");
        FAIL() << "a null node has no children";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), err::kObjectNotSet);
    }
}
