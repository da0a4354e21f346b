#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/reflection/TypeName.h"

// Reflected types that exercise every path of the reflected JSON form.
namespace PresetTests
{
    enum Colour : std::int32_t
    {
        Red = 0,
        Green = 1,
        Blue = 5,
    };

    struct Leaf
    {
        virtual ~Leaf() = default;
        int value = 0;
    };

    struct SpecialLeaf : Leaf
    {
        std::string label = "plain";
    };

    // Every pointer to one of these receives its own instance.
    struct AlwaysLeaf
    {
        int value = 0;
    };

    // Registered without a constructor: nothing of it can be built.
    struct Abstract
    {
        virtual ~Abstract() = default;
        virtual void Act() = 0;
        int value = 0;
    };

    struct Sample
    {
        float f = 0.5f;
        double d = 0.25;
        bool b = false;
        int i = -3;
        std::uint64_t big = 0;
        std::int64_t signedBig = 0;
        unsigned short small = 0;
        char c = 'a';
        std::string text = "default";
        Colour colour = Green;
        std::vector<int> numbers;
        std::vector<std::string> words;
        SpecialLeaf inner;
        std::vector<SpecialLeaf> leaves;
        Leaf* named = nullptr;
        Leaf* instance = nullptr;
        Leaf* embedded = nullptr;
        AlwaysLeaf* always = nullptr;
        std::vector<Leaf*> pointers;
    };

    // Registers the types above once.
    void RegisterTypes();
}

REFLECT_TYPE_NAME(enum, PresetTests::Colour)
REFLECT_TYPE_NAME(struct, PresetTests::Leaf)
REFLECT_TYPE_NAME(struct, PresetTests::SpecialLeaf)
REFLECT_TYPE_NAME(struct, PresetTests::AlwaysLeaf)
REFLECT_TYPE_NAME(struct, PresetTests::Abstract)
REFLECT_TYPE_NAME(struct, PresetTests::Sample)
