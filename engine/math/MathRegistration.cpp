/*
 * Describes the math types to the reflection system under string names, with their fields or enum
 * values. RegisterTypes drives it: vectors first, then the easing enum, then three template
 * families. ForEachElement runs each family's body once per element type, and the body joins its
 * prefix to the element's name, so Range<glm::vec2> becomes "Range_vec2".
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/math/MathTypes.h"
#include "engine/reflection/AutoTypeRegister.h"

namespace MFMath
{
    namespace
    {
        template <typename V>
        void RegisterVector(const std::string& name)
        {
            using Element = typename V::value_type;
            static const char* const components[] = {"x", "y", "z", "w"};
            Reflection::AutoTypeRegister<V> chain(name);
            // Offsets are computed, not taken from member pointers, so V must store its elements
            // contiguously in x, y, z, w order and have at most four. For glm::vec3, z is at 2 * 4
            // = 8 bytes.
            for (glm::length_t i = 0; i < V::length(); ++i)
                chain.template AddProperty<Element>(components[i], static_cast<std::int32_t>(i * sizeof(Element)));
        }

        template <typename T>
        struct RangeBody
        {
            static void Run(const std::string& element)
            {
                Reflection::AutoTypeRegister<Range<T>>("Range_" + element)
                    .AddProperty("min", &Range<T>::min)
                    .AddProperty("max", &Range<T>::max);
            }
        };

        // The field has the same enum type for every T; T only makes each instantiation a distinct
        // type with its own name.
        template <typename T>
        struct InterpolatorBody
        {
            static void Run(const std::string& element)
            {
                Reflection::AutoTypeRegister<Interpolator<T>>("Interpolator_" + element)
                    .AddProperty("easingType", &Interpolator<T>::easingType);
            }
        };

        template <typename T>
        struct CurveBody
        {
            static void Run(const std::string& element)
            {
                // The first two fields change type with T, while m_power stays a float even for
                // double or vector curves.
                Reflection::AutoTypeRegister<SimpleAnimCurve<T>>("SimpleAnimCurve_" + element)
                    .AddProperty("m_interpolator", &SimpleAnimCurve<T>::m_interpolator)
                    .AddProperty("m_range", &SimpleAnimCurve<T>::m_range)
                    .AddProperty("m_power", &SimpleAnimCurve<T>::m_power);
            }
        };

        // One family over the seven element types, always in this order.
        template <template <typename> class Register>
        void ForEachElement()
        {
            Register<float>::Run("float");
            Register<double>::Run("double");
            Register<int>::Run("int");
            Register<std::uint64_t>::Run("uint64_t");
            Register<glm::vec2>::Run("vec2");
            Register<glm::vec3>::Run("vec3");
            Register<glm::vec4>::Run("vec4");
        }
    }

    void RegisterTypes()
    {
        RegisterVector<glm::vec2>("vec2");
        RegisterVector<glm::vec3>("vec3");
        RegisterVector<glm::vec4>("vec4");
        Reflection::AutoTypeRegister<E_EasingFunctor>("EasingType")
            .AddEnumValue("Lerp", Lerp)
            .AddEnumValue("EaseInOut", EaseInOut);
        ForEachElement<RangeBody>();
        ForEachElement<InterpolatorBody>();
        // Curves come last, after the Range and Interpolator types that their fields use.
        ForEachElement<CurveBody>();
    }
}
