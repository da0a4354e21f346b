/*
 * Describes a fixed set of test types to the reflection system, one chained builder per type,
 * pairing each string key with a member pointer or an enumerator. All of it runs inside one
 * guarded call, so a test can ask for the types whenever it needs them and still get a single
 * registration per process.
 */
#include "PresetTypes.h"

#include <mutex>

#include "engine/reflection/AutoTypeRegister.h"

namespace PresetTests
{
    void RegisterTypes()
    {
        static std::once_flag once;
        // A later call returns without running the lambda, and a concurrent one waits until the
        // first has finished. If the lambda throws, the flag stays unset and the next call starts
        // again from the first type.
        std::call_once(once, [] {
            Reflection::AutoTypeRegister<Colour>("Colour")
                .AddEnumValue("Red", Red)
                .AddEnumValue("Green", Green)
                .AddEnumValue("Blue", Blue);
            Reflection::AutoTypeRegister<Leaf>("Leaf").AddProperty("value", &Leaf::value);
            // Only label is listed here; the inherited value is registered on Leaf, which the
            // parent link names.
            Reflection::AutoTypeRegister<SpecialLeaf>("SpecialLeaf")
                .AddParent<Leaf>()
                .AddProperty("label", &SpecialLeaf::label);
            Reflection::AutoTypeRegister<AlwaysLeaf>("AlwaysLeaf")
                .AddMeta("AlwaysInstance", true)
                .AddProperty("value", &AlwaysLeaf::value);
            Reflection::AutoTypeRegister<Abstract>("Abstract").AddProperty("value", &Abstract::value);
            Reflection::AutoTypeRegister<Sample>("Sample")
                .AddProperty("f", &Sample::f)
                .AddProperty("d", &Sample::d)
                .AddProperty("b", &Sample::b)
                .AddProperty("i", &Sample::i)
                .AddProperty("big", &Sample::big)
                .AddProperty("signedBig", &Sample::signedBig)
                .AddProperty("small", &Sample::small)
                .AddProperty("c", &Sample::c)
                .AddProperty("text", &Sample::text)
                .AddProperty("colour", &Sample::colour)
                .AddProperty("numbers", &Sample::numbers)
                .AddProperty("words", &Sample::words)
                .AddProperty("inner", &Sample::inner)
                .AddProperty("leaves", &Sample::leaves)
                .AddProperty("named", &Sample::named)
                .AddProperty("instance", &Sample::instance)
                .AddProperty("embedded", &Sample::embedded)
                .AddProperty("always", &Sample::always)
                .AddProperty("pointers", &Sample::pointers);
        });
    }
}
