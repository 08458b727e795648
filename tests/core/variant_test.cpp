#include "core/variant.h"

#include <gtest/gtest.h>

using qlrp::Variant;
using qlrp::VarType;

TEST(Variant, Smoke) {
    Variant v = Variant::array(0, 1, 0, 0);
    EXPECT_EQ(v.dimCount(), 2);
}
