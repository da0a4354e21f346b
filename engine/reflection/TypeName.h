#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/fwd.hpp>

// Type names are data: ids hash them and files name types by them, so they come from this table
// of per-type constants and composition rules, never from the compiler's own spelling.
//
// Every reflected type declares its written form once, at global namespace scope, next to the type:
//     REFLECT_TYPE_NAME(struct, ECS::Transform)      -> "struct ECS::Transform"
//     REFLECT_TYPE_NAME(enum, ECS::ColliderLayer)    -> "enum ECS::ColliderLayer"
//     REFLECT_TYPE_NAME_PLAIN(ECS::RenderLayer)      -> "ECS::RenderLayer" (scoped enumerations)
// Pointers, std::vector, std::string, glm vectors and the MFMath templates are composed here.
namespace Reflection
{
    // TypeName<T>::Written() gives T's written form with its keyword. There is no default:
    // using a type that declared no name is a compile error.
    template <typename T, typename = void>
    struct TypeName;

    namespace Hashing
    {
        inline constexpr std::uint64_t HashBasis = 0xcbf29ce484222325ull;
        inline constexpr std::uint64_t HashMultiplier = 0x10000000b1bull;

        // Each byte is mixed in sign-extended, as the ids stored by the other platform were.
        constexpr std::uint64_t HashString(std::string_view name)
        {
            std::uint64_t h = HashBasis;
            for (char c : name)
            {
                h ^= static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
                h *= HashMultiplier;
            }
            return h;
        }

        template <typename T>
        const std::string& WrittenName()
        {
            static const std::string name = TypeName<std::remove_cv_t<T>>::Written();
            return name;
        }

        std::string DropClassKeyword(std::string_view written);

        // The qualified name: the written form without a leading "class " or "struct ".
        // An outer pointer is written "X*" directly after the pointee's qualified name.
        template <typename T>
        std::string_view WrappedTypeName()
        {
            using U = std::remove_cv_t<T>;
            if constexpr (std::is_pointer_v<U>)
            {
                static const std::string name = std::string(WrappedTypeName<std::remove_pointer_t<U>>()) + "*";
                return name;
            }
            else
            {
                static const std::string name = DropClassKeyword(WrittenName<U>());
                return name;
            }
        }

        template <typename T>
        std::uint64_t TypeHash()
        {
            static const std::uint64_t id = HashString(WrappedTypeName<T>());
            return id;
        }

        // "<a,b>" or "<a,b >" when the last argument itself ends in '>'.
        std::string TemplateArguments(const std::vector<std::string>& arguments);
    }

    template <>
    struct TypeName<void>
    {
        static std::string Written() { return "void"; }
    };

    // Inside template arguments a pointer is written with a blank before its star.
    template <typename T>
    struct TypeName<T*>
    {
        static std::string Written() { return Hashing::WrittenName<T>() + " *"; }
    };

    template <typename E>
    struct TypeName<std::vector<E>>
    {
        static std::string Written()
        {
            const std::string& element = Hashing::WrittenName<E>();
            return "class std::vector" +
                   Hashing::TemplateArguments(
                       {element, "class std::allocator" + Hashing::TemplateArguments({element})});
        }
    };

    template <>
    struct TypeName<std::string>
    {
        static std::string Written()
        {
            return "class std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >";
        }
    };

    template <glm::length_t L, typename T, glm::qualifier Q>
    struct TypeName<glm::vec<L, T, Q>>
    {
        static std::string Written()
        {
            return "struct glm::vec" + Hashing::TemplateArguments({std::to_string(L), Hashing::WrittenName<T>(),
                                                                   std::to_string(static_cast<int>(Q))});
        }
    };
}

namespace internal
{
    // The component registry's name for T: the text after the last blank of T's written form.
    template <typename T>
    struct GetTypeNameHelper
    {
        static const std::string& GetTypeName()
        {
            static const std::string name = [] {
                const std::string& written = Reflection::Hashing::WrittenName<T>();
                const auto blank = written.rfind(' ');
                return blank == std::string::npos ? written : written.substr(blank + 1);
            }();
            return name;
        }
    };
}

#define REFLECT_TYPE_NAME_STRING(TYPE, WRITTEN)                                                                        \
    template <>                                                                                                        \
    struct Reflection::TypeName<TYPE>                                                                                  \
    {                                                                                                                  \
        static std::string Written() { return WRITTEN; }                                                               \
    };

#define REFLECT_TYPE_NAME(KEYWORD, TYPE) REFLECT_TYPE_NAME_STRING(TYPE, #KEYWORD " " #TYPE)
#define REFLECT_TYPE_NAME_PLAIN(TYPE) REFLECT_TYPE_NAME_STRING(TYPE, #TYPE)

// The arithmetic types, in the other platform's spelling: every 64-bit integer is "__int64".
REFLECT_TYPE_NAME_STRING(bool, "bool")
REFLECT_TYPE_NAME_STRING(char, "char")
REFLECT_TYPE_NAME_STRING(signed char, "signed char")
REFLECT_TYPE_NAME_STRING(unsigned char, "unsigned char")
REFLECT_TYPE_NAME_STRING(short, "short")
REFLECT_TYPE_NAME_STRING(unsigned short, "unsigned short")
REFLECT_TYPE_NAME_STRING(int, "int")
REFLECT_TYPE_NAME_STRING(unsigned int, "unsigned int")
REFLECT_TYPE_NAME_STRING(long, "__int64")
REFLECT_TYPE_NAME_STRING(unsigned long, "unsigned __int64")
REFLECT_TYPE_NAME_STRING(long long, "__int64")
REFLECT_TYPE_NAME_STRING(unsigned long long, "unsigned __int64")
REFLECT_TYPE_NAME_STRING(float, "float")
REFLECT_TYPE_NAME_STRING(double, "double")
