/*
 * Checks the math value types in two ways: through their reflection records, and through their own
 * behaviour. The reflection cases look types up by name, then compare property order and byte
 * offsets and run a registered constructor on raw storage. The others draw random values from
 * ranges and compare ComposeTransform with hand-worked results and with the equivalent glm chain.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/math/MathTypes.h"
#include "engine/reflection/Database.h"

using Reflection::Database;
using Reflection::Hashing::TypeHash;

TEST(MathTypes, RegisteredFamiliesInElementOrder)
{
    for (const char* family : {"Range_", "Interpolator_", "SimpleAnimCurve_"})
    {
        for (const char* element : {"float", "double", "int", "uint64_t", "vec2", "vec3", "vec4"})
        {
            // The lookup key is the family prefix joined to the element name, for example
            // Range_vec3, so renaming either part breaks the lookup.
            const auto& record = Database::GetTypeByName(std::string(family) + element);
            EXPECT_TRUE(record.explicitlyRegistered) << family << element;
            EXPECT_EQ(record.constructors.size(), 1u) << family << element;
        }
    }
    const auto& range = Database::GetTypeByName("Range_uint64_t");
    ASSERT_EQ(range.properties.size(), 2u);
    EXPECT_EQ(range.properties[0].name, "min");
    EXPECT_EQ(range.properties[1].name, "max");
    // The maximum follows an eight-byte minimum directly, hence offset 8.
    EXPECT_EQ(range.properties[1].offset, 8u);
    for (const auto& property : range.properties)
    {
        // The element's own record carries the compiler's spelling of the type, although the range
        // is registered under uint64_t.
        EXPECT_EQ(Database::GetType(property.typeId).name, "unsigned __int64");
        EXPECT_EQ(property.group, "Default");
    }

    const auto& vec4 = Database::GetTypeByName("vec4");
    EXPECT_EQ(vec4.id, TypeHash<glm::vec4>());
    std::vector<std::string> fields;
    // Joins name and byte offset so that one comparison covers order, names and layout: y4 is the
    // field y at byte 4.
    for (const auto& property : vec4.properties)
        fields.push_back(property.name + std::to_string(property.offset));
    EXPECT_EQ(fields, (std::vector<std::string>{"x0", "y4", "z8", "w12"}));
}

TEST(MathTypes, CurveDefaultsAndOffsets)
{
    const auto& record = Database::GetTypeByName("SimpleAnimCurve_vec3");
    alignas(MFMath::SimpleAnimCurve<glm::vec3>) unsigned char storage[sizeof(MFMath::SimpleAnimCurve<glm::vec3>)];
    // Fills the storage with a non-zero pattern, so the defaults read below must have been written
    // by the constructor and cannot be zeros left in memory. The buffer is aligned for the curve
    // because the object is built in place, and it needs the explicit destroy call since nothing
    // else ends its lifetime.
    std::fill(std::begin(storage), std::end(storage), 0xAB);
    record.constructors[0](storage);
    const auto& curve = *reinterpret_cast<MFMath::SimpleAnimCurve<glm::vec3>*>(storage);
    EXPECT_EQ(curve.m_interpolator.easingType, MFMath::Lerp);
    EXPECT_EQ(curve.m_range.min, glm::vec3(0.0f));
    EXPECT_EQ(curve.m_range.max, glm::vec3(1.0f));
    EXPECT_EQ(curve.m_power, 1.0f);
    record.destroy(storage);

    MFMath::SimpleAnimCurve<int> ints;
    EXPECT_EQ(ints.m_range.min, 0);
    EXPECT_EQ(ints.m_range.max, 1);

    // The range sits at the next offset suited to its element after the 32-bit interpolator.
    const auto& doubles = Database::GetTypeByName("SimpleAnimCurve_double");
    // The four-byte interpolator is padded to 8 for the double's alignment; the range takes two
    // doubles, 16 bytes, so the next property starts at 8 + 16 = 24.
    EXPECT_EQ(doubles.properties[1].offset, 8u);
    EXPECT_EQ(doubles.properties[2].offset, 24u);
}

TEST(MathTypes, RandomDrawsStayInRange)
{
    EXPECT_EQ((MFMath::Range<float>{3.0f, 3.0f}.GetRandom()), 3.0f);
    for (int i = 0; i < 50; ++i)
    {
        // The bounds are given in reverse, and the draw must still fall between 2 and 5. Vector
        // ranges draw by component, so equal z bounds of -1 give exactly -1.
        const float f = MFMath::Range<float>{5.0f, 2.0f}.GetRandom();
        EXPECT_GE(f, 2.0f);
        EXPECT_LE(f, 5.0f);
        const glm::vec3 v = MFMath::Range<glm::vec3>{{0, 10, -1}, {1, 20, -1}}.GetRandom();
        EXPECT_TRUE(v.x >= 0 && v.x <= 1 && v.y >= 10 && v.y <= 20 && v.z == -1.0f);
    }
}

TEST(MathTypes, ComposeTransform)
{
    // The depth of 9 must not reach the matrix, whose translation z stays 0.
    const glm::mat4 moved = MFMath::ComposeTransform({3, 4, 9}, {1, 1}, 0.0f);
    glm::mat4 expected(1.0f);
    expected[3] = glm::vec4(3, 4, 0, 1);
    EXPECT_EQ(moved, expected);

    const glm::mat4 m = MFMath::ComposeTransform({0, 0, 0}, {2, 1}, glm::half_pi<float>());
    // Shows that scale applies before rotation: (1, 0) is stretched to (2, 0) and then turned to
    // (0, 2). Turning first would give (0, 1), which the x scale leaves alone.
    const glm::vec4 p = m * glm::vec4(1, 0, 0, 1);
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 2.0f, 1e-6f);
}

// Unturned transforms skip the rotation: the matrix must still be the full chain's, bit for bit,
// signed zeros and infinities included, NaN where it has NaN.
TEST(MathTypes, ComposeTransformWithoutTurnMatchesTheFullChainBitForBit)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> values = {0.0f, -0.0f, 1.0f, -3.5f, 1e-40f, 7.0e30f, inf, -inf, nan};
    for (float rotation : {0.0f, -0.0f})
        for (float x : values)
            for (float y : values)
                for (float sx : {1.0f, -2.0f, 0.0f, -0.0f, inf, nan})
                    for (float sy : {0.5f, -0.0f, -3.0f, -inf})
                    {
                        // The reference chain has z = 0 while ComposeTransform receives 2, so each
                        // comparison also covers dropping the depth.
                        glm::mat4 full = glm::translate(glm::mat4(1.0f), glm::vec3(x, y, 0.0f));
                        full = glm::rotate(full, rotation, glm::vec3(0.0f, 0.0f, 1.0f));
                        full = glm::scale(full, glm::vec3(sx, sy, 1.0f));
                        const glm::mat4 fast = MFMath::ComposeTransform({x, y, 2.0f}, {sx, sy}, rotation);
                        // NaN bits depend on how the compiler orders an operation's operands, not on this path.
                        for (int column = 0; column < 4; ++column)
                            for (int row = 0; row < 4; ++row)
                            {
                                const float a = full[column][row];
                                const float b = fast[column][row];
                                // Compares bytes to tell -0 from +0. The loops cover 2 * 9 * 9 * 6
                                // * 4 = 3888 combinations, so the assertion stops at the first
                                // mismatch and prints the inputs and the element.
                                ASSERT_TRUE((std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0)
                                    << rotation << " " << x << " " << y << " " << sx << " " << sy << " at " << column
                                    << "," << row;
                            }
                    }
}
