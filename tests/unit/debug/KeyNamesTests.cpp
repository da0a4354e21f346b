/*
 * Pins codes in the table that maps key, pad and mouse button names to numbers, and the rules for
 * looking a name up. The table outlives a single test and grows when LookupOrAdd meets an unknown
 * name, so its size is checked as a minimum.
 */
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include "debug/KeyNames.h"

TEST(KeyNames, TheTableNamesGlfwKeysPadButtonsAndMouseButtons)
{
    // Names added by bindings (other tests) come on top of the 136 built-in ones.
    const auto& table = KeyNames::Table();
    ASSERT_GE(table.size(), 136u);
    struct Case
    {
        const char* name;
        int code;
    };
    const Case cases[] = {
        {"KEY_SPACE", 32},          {"KEY_APOSTROPHE", 39},   {"KEY_0", 48},           {"KEY_A", 65},
        {"KEY_Z", 90},              {"KEY_GRAVE_ACCENT", 96}, {"KEY_WORLD_2", 162},    {"KEY_ESCAPE", 256},
        {"KEY_ENTER", 257},         {"KEY_BACKSPACE", 259},   {"KEY_F1", 290},         {"KEY_F25", 314},
        {"KEY_KP_0", 320},          {"KEY_KP_EQUAL", 336},    {"KEY_LEFT_SHIFT", 340}, {"KEY_MENU", 348},
        {"GAMEPAD_A", 350},         {"GAMEPAD_Y", 353},       {"GAMEPAD_START", 357},  {"GAMEPAD_LEFT_THUMB", 358},
        {"GAMEPAD_RIGHT_THUMB", 359}, {"GAMEPAD_DPAD_UP", 360}, {"GAMEPAD_DPAD_LEFT", 363},
        {"MOUSE_BUTTON_LEFT", 500}, {"MOUSE_BUTTON_RIGHT", 501}, {"MOUSE_BUTTON_MIDDLE", 502},
    };
    for (const Case& c : cases)
    {
        // Checked first because at() throws on a missing name.
        ASSERT_EQ(table.count(c.name), 1u) << c.name;
        EXPECT_EQ(table.at(c.name), c.code) << c.name;
    }

    // The keyboard names cover every named GLFW key but tab, once each.
    int keyboard = 0;
    // The range leaves out names that were added with code 0, even those that begin with "KEY_".
    for (const auto& [name, code] : table)
        if (name.rfind("KEY_", 0) == 0 && code >= GLFW_KEY_SPACE && code <= GLFW_KEY_LAST)
            ++keyboard;
    EXPECT_EQ(keyboard, 119);
    for (const auto& [name, code] : table)
        EXPECT_NE(code, GLFW_KEY_TAB) << name;
}

TEST(KeyNames, MissingNamesAreAddedWithCodeZeroAndCaseMatters)
{
    EXPECT_EQ(KeyNames::LookupOrAdd("KEY_A"), 65);
    // This has to come before the next lookup, which inserts "key_a" with 0 and leaves "KEY_A" at
    // 65.
    EXPECT_EQ(KeyNames::Table().count("key_a"), 0u);
    EXPECT_EQ(KeyNames::LookupOrAdd("key_a"), 0);
    EXPECT_EQ(KeyNames::Table().at("key_a"), 0);
    EXPECT_EQ(KeyNames::Table().at("KEY_A"), 65);
}
