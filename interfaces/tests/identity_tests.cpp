/*
 * Pins the IPersistXML interface identifier, so an accidental change to it fails here.
 */
#include "interfaces/persist_xml.h"

#include "com/guid.h"

#include <gtest/gtest.h>

TEST(PersistXml, KeepsItsIdentity) {
    EXPECT_EQ(GuidToString(uuidof<IPersistXML>()), "{7F366CD5-E559-44C6-9F8C-8134FDFE0383}");
    EXPECT_EQ(IID_IPersistXML, IPersistXML::iid);
}
