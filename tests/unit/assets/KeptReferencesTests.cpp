#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ContentFixture.h"
#include "SceneJson.h"
#include "assets/AssetManager.h"
#include "engine/platform/ContentPath.h"
#include "engine/reflection/Database.h"
#include "scripting/ScriptingSystem.h"
#include "support/TestSupport.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace KeptReferencesTestsLocal
{
    using SceneJson::Env;

    json Reference(const std::string& type, const std::string& name, bool instance = false)
    {
        return json{{"Type", type}, {"Embedded", false}, {"Instance", instance}, {"Data", name}};
    }

    json Embedded(const std::string& type, json data)
    {
        return json{{"Type", type}, {"Embedded", true}, {"Instance", false}, {"Data", std::move(data)}};
    }

    // The name of the type of a reflected member, as a file writes it.
    std::string MemberType(const std::string& type, const std::string& member)
    {
        for (const Reflection::Property& property : Reflection::Database::GetTypeByName(type).properties)
            if (property.name == member)
                return Reflection::Database::GetType(property.typeId).name;
        ADD_FAILURE() << type << " has no member " << member;
        return {};
    }

    std::string Shipped(const std::string& relative)
    {
        return TestSupport::ReadFile(std::string(MARROWFEN_SOURCE_DIR) + "/Content/" + relative);
    }

    // The files that documents name, as the references write them, and each file's text.
    const char* const Base = ".\\content\\archetypes\\base.json";
    const char* const Look = ".\\content\\presets\\look.json";
    const char* const Mover = ".\\content\\scripts\\mover.json";
    const char* const Patrol = ".\\content\\behaviortrees\\patrol.json";
    const char* const Notes = ".\\content\\blackboards\\notes.json";
    const char* const Stone = ".\\content\\textures\\stone.json";
    const char* const Plain = ".\\content\\shaders\\plain.json";
    const char* const Rock = ".\\content\\shapes\\rock.json";

    std::string Relative(const std::string& key) // ".\content\a\b.json" -> "Content/a/b.json"
    {
        std::string path = "Content" + key.substr(std::string(".\\content").size());
        for (char& c : path)
            c = c == '\\' ? '/' : c;
        return path;
    }

    // Every referenced file, intact.
    std::vector<std::pair<std::string, std::string>> ReferencedFiles()
    {
        const json tag = Env("Tag", {{"text", Env(SceneJson::NameOf<std::string>(), "look")}});
        return {
            {Base, SceneJson::Archetype("Base", {SceneJson::Tag("base")}).dump(4)},
            {Look, tag.dump(4)},
            {Mover,
             json{{"Type", "Script"},
                  {"Data",
                   {{"name", {{"Data", "Mover"}}}, {"scriptFile", {{"Data", ".\\content\\scripts\\mover.lua"}}}}}}
                 .dump(4)},
            {Patrol, Env("BehaviorTree", {{"Nodes", Env(MemberType("BehaviorTree", "Nodes"), nullptr)}}).dump(4)},
            {Notes, Env("BlackBoard", {{"Entries", Env(MemberType("BlackBoard", "Entries"), nullptr)}}).dump(4)},
            {Stone, Shipped("Textures/Stone.json")},
            {Plain, Shipped("Shaders/ColorShader.json")},
            {Rock, Shipped("Shapes/Boulder.json")},
        };
    }

    // One entity naming a file of every kind: its base, a shared component, a script, a tree, a texture, a
    // shader, a collision shape; and a sound, which a component names by its path.
    json Thing()
    {
        return SceneJson::Archetype(
            "Thing",
            {SceneJson::Transform(1.0f, 2.0f), Reference("Tag", Look),
             Embedded("ScriptComponent", {{"instance", Reference("Script", Mover)}}),
             Embedded("BehaviorComponent", {{"Tree", Reference("BehaviorTree", Patrol)}}),
             Embedded("Graphics", {{"texture", Reference("Texture", Stone)}, {"shader", Reference("Shader", Plain)}}),
             Embedded("Collider", {{"Shape Data", Reference("ShapeData", Rock)}}),
             Embedded("AudioSource",
                      {{"Filepath", Env(SceneJson::NameOf<std::string>(), "./Content/RawAssets/SFX/gone.wav")}})},
            Base);
    }

    // Every kind of document that names other files (in folders named as the keys write them, which the
    // referenced files' folders share).
    std::vector<std::pair<std::string, std::string>> Documents()
    {
        json shape = json::parse(Shipped("Shapes/Boulder.json"));
        shape["Data"]["texture"]["Data"] = Stone;
        return {
            {"Content/scenes/level.json", SceneJson::Scene({Thing()}).dump(4)},
            {"Content/archetypes/thing.json", Thing().dump(4)},
            {"Content/behaviortrees/guard.json",
             Env("BehaviorTree",
                 {{"Nodes", Env(MemberType("BehaviorTree", "Nodes"), nullptr)}, {"BB", Reference("BlackBoard", Notes)}})
                 .dump(4)},
            {"Content/particles/sparks.json",
             Env("ParticleEmitter", {{"texture", Reference("Texture", Stone)}, {"shader", Reference("Shader", Plain)}})
                 .dump(4)},
            {"Content/presets/moving.json", Env("ScriptComponent", {{"instance", Reference("Script", Mover)}}).dump(4)},
            {"Content/shapes/outline.json", shape.dump(4)},
        };
    }

    enum class Damage
    {
        WrongKind,
        DoesNotParse,
        Missing,
        Unreadable,
        AFolder,
    };

    const char* DamageName(Damage damage)
    {
        switch (damage)
        {
        case Damage::WrongKind:
            return "another kind of document";
        case Damage::DoesNotParse:
            return "text that does not parse";
        case Damage::Missing:
            return "no file";
        case Damage::Unreadable:
            return "a file of mode 000";
        default:
            return "a folder";
        }
    }

    // What the one line that tells of the reference says of its file.
    const char* Reason(Damage damage)
    {
        switch (damage)
        {
        case Damage::WrongKind:
            return "it is of type ";
        case Damage::DoesNotParse:
            return "parse error";
        case Damage::Missing:
            return "No such file or directory";
        case Damage::Unreadable:
            return "Permission denied";
        default:
            return "Is a directory";
        }
    }

    void DamageFile(const fs::path& file, Damage damage)
    {
        const std::string text = TestSupport::ReadFile(file);
        switch (damage)
        {
        case Damage::WrongKind:
            // A shape's document in its place, or an archetype's in a shape's.
            TestSupport::WriteFile(file, text.find("\"ShapeData\"") == std::string::npos
                                             ? Shipped("Shapes/Boulder.json")
                                             : SceneJson::Archetype("Other", {}).dump(4));
            break;
        case Damage::DoesNotParse:
            TestSupport::WriteFile(file, text.substr(0, text.rfind('}')));
            break;
        case Damage::Missing:
            fs::remove(file);
            break;
        case Damage::Unreadable:
            fs::permissions(file, fs::perms::none);
            break;
        case Damage::AFolder:
            fs::remove(file);
            TestSupport::WriteFile(file / "inside.txt", "x");
            break;
        }
    }

    void Mend(const fs::path& file, const std::string& text)
    {
        std::error_code ec;
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, ec);
        fs::remove_all(file, ec);
        TestSupport::WriteFile(file, text);
    }

    // Content with every referenced file and every document, the Lua state for the scripts, and the
    // asset manager keeping what does not read, as the editor has it.
    class KeptReferences
    {
    public:
        KeptReferences()
        {
            for (const auto& [key, text] : ReferencedFiles())
                content.Write(Relative(key), text);
            content.Write(
                Relative(".\\content\\scripts\\mover.lua"),
                "---@class Mover : Script\nMover = {}\nfunction Mover:onStart() end\nfunction Mover:onUpdate() end\n");
            for (const auto& [file, text] : Documents())
                content.Write(file, text);
            if (ScriptingSystem::luaState == nullptr)
                ScriptingSystem::Get().Startup();
            AssetManager::Get().KeepUnreadReferences(true);
        }
        ~KeptReferences()
        {
            AssetManager::Get().Shutdown();
            AssetManager::Get().KeepUnreadReferences(false);
            ScriptingSystem::Get().Shutdown();
        }
        KeptReferences(const KeptReferences&) = delete;
        KeptReferences& operator=(const KeptReferences&) = delete;

        // The document as its window saves it: loaded and written back. `anew`: its file gone once it is
        // loaded, so that the save writes (a file that holds the object already is not written).
        std::string Saved(const std::string& file, const std::string& type, bool anew = false)
        {
            AssetManager& assets = AssetManager::Get();
            void* document = assets.GetAsset(Key(file));
            EXPECT_NE(document, nullptr) << file;
            if (anew)
                fs::remove(content.Root() / file);
            EXPECT_TRUE(assets.SaveAsset(type, Key(file), document)) << file;
            return TestSupport::ReadFile(content.Root() / file);
        }

        static std::string Key(const std::string& file)
        {
            std::string key = ".\\" + file;
            for (char& c : key)
                c = c == '/' ? '\\' : c;
            return Platform::ToLowerAscii(key);
        }

        AssetTests::ContentFixture content;
    };

    struct Row
    {
        const char* document;
        const char* type;
        const char* reference;
        const char* member; // where the document names it, as the line that tells of it says
        bool loadsHere;     // its file loads in this test once mended (no OpenGL: textures and shaders do not)
    };

    // A reference whose file does not read (another kind of document, text that does not parse, no file, a file
    // that cannot be read, a folder) is the document's data: every kind of document that names files writes every
    // kind of reference back byte for byte, tells of it in one line at its load and one at its save, and once the
    // file is mended and reloaded, what kept the reference shows its object.
    TEST(KeptReferences, AReferenceToAFileThatDoesNotReadIsKeptByEveryDocumentThroughEverySave)
    {
        const Row rows[] = {
            {"Content/scenes/level.json", "ScenePreset", Base, "entities[0] (\"Thing\").BaseArchetype", true},
            {"Content/scenes/level.json", "ScenePreset", Look, "entities[0] (\"Thing\").components[1] (Tag)", true},
            {"Content/scenes/level.json", "ScenePreset", Mover,
             "entities[0] (\"Thing\").components[2] (ScriptComponent).instance", true},
            {"Content/scenes/level.json", "ScenePreset", Patrol,
             "entities[0] (\"Thing\").components[3] (BehaviorComponent).Tree", true},
            {"Content/scenes/level.json", "ScenePreset", Stone,
             "entities[0] (\"Thing\").components[4] (Graphics).texture", false},
            {"Content/scenes/level.json", "ScenePreset", Plain,
             "entities[0] (\"Thing\").components[4] (Graphics).shader", false},
            {"Content/scenes/level.json", "ScenePreset", Rock,
             "entities[0] (\"Thing\").components[5] (Collider).Shape Data", true},
            {"Content/archetypes/thing.json", "Archetype", Base, "BaseArchetype", true},
            {"Content/archetypes/thing.json", "Archetype", Mover, "components[2] (ScriptComponent).instance", true},
            {"Content/behaviortrees/guard.json", "BehaviorTree", Notes, "BB", false}, // an instance of its own
            {"Content/particles/sparks.json", "ParticleEmitter", Stone, "texture", false},
            {"Content/presets/moving.json", "ScriptComponent", Mover, "instance", true},
            {"Content/shapes/outline.json", "ShapeData", Stone, "texture", false},
        };
        for (const Row& row : rows)
            for (const Damage damage :
                 {Damage::WrongKind, Damage::DoesNotParse, Damage::Missing, Damage::Unreadable, Damage::AFolder})
            {
                SCOPED_TRACE(std::string(row.document) + " naming " + row.reference + ", which is " +
                             DamageName(damage));
                KeptReferences run;
                AssetManager& assets = AssetManager::Get();
                const std::string key = KeptReferences::Key(row.document);
                // The document in the form the editor writes, from intact files.
                assets.Startup();
                const std::string written = run.Saved(row.document, row.type);
                assets.Shutdown();

                const fs::path referenced = run.content.Root() / Relative(row.reference);
                const std::string intact = TestSupport::ReadFile(referenced);
                DamageFile(referenced, damage);
                {
                    // As an ordinary user: root would read a file whatever its mode.
                    const TestSupport::OrdinaryFileAccess ordinary;
                    ASSERT_TRUE(ordinary.Holds());
                    TestSupport::LogCapture log;
                    assets.Startup();
                    EXPECT_EQ(run.Saved(row.document, row.type, true), written);
                    // A copy of the document (an undo step, a recovery copy) holds the reference too.
                    EXPECT_EQ(json::parse(assets.DocumentText(row.type, key, assets.GetAsset(key))),
                              json::parse(written));

                    // One line at the load names the document, where it names the file, the file and why; one at
                    // the save names the file.
                    std::vector<std::string> told;
                    for (const std::string& line : log.ProblemsHolding(row.reference))
                        if (line.find(key) != std::string::npos)
                            told.push_back(line);
                    ASSERT_EQ(told.size(), 2u) << ::testing::PrintToString(log.Texts());
                    EXPECT_EQ(told[0].rfind("[Warning]: " + key + ": ", 0), 0u) << told[0];
                    EXPECT_NE(told[0].find(std::string(row.reference) + " ("), std::string::npos) << told[0];
                    EXPECT_NE(told[0].find(Reason(damage)), std::string::npos) << told[0];
                    EXPECT_NE(told[0].find(row.member), std::string::npos) << told[0];
                    EXPECT_EQ(told[1].rfind("[Warning]: " + key + ": written with the ", 0), 0u) << told[1];
                    EXPECT_NE(told[1].find(std::string(row.reference) + " (1; "), std::string::npos) << told[1];
                    EXPECT_NE(told[1].find(Reason(damage)), std::string::npos) << told[1];
                }

                // Mended and reloaded, the file's object is built where the reference was kept.
                Mend(referenced, intact);
                if (!row.loadsHere)
                    continue;
                const Asset* kept = assets.FindRecord(row.reference);
                ASSERT_NE(kept, nullptr);
                void* standIn = kept->data;
                EXPECT_TRUE(assets.IsStandIn(standIn));
                EXPECT_TRUE(assets.ReloadAsset(row.reference));
                EXPECT_EQ(assets.GetAsset(row.reference), standIn);
                EXPECT_FALSE(assets.IsStandIn(standIn));
                EXPECT_EQ(run.Saved(row.document, row.type), written);
            }
    }

    // A file that holds another kind of document than the references to it keep opens as what it holds (a shape
    // window on it shows the shape), and the references stay as they were written: nothing of the other kind is
    // built where they point.
    TEST(KeptReferences, AFileOfAnotherKindOpensAsWhatItHoldsAndTheReferencesStay)
    {
        KeptReferences run;
        AssetManager& assets = AssetManager::Get();
        DamageFile(run.content.Root() / Relative(Base), Damage::WrongKind);
        assets.Startup();
        const std::string scene = "Content/scenes/level.json";
        auto* level = assets.GetAsset(KeptReferences::Key(scene));
        ASSERT_NE(level, nullptr);
        const Asset* kept = assets.FindRecord(Base);
        ASSERT_NE(kept, nullptr);
        void* standIn = kept->data;
        ASSERT_TRUE(assets.IsStandIn(standIn));

        void* shape = assets.GetAsset(Base);
        ASSERT_NE(shape, nullptr);
        EXPECT_NE(shape, standIn);
        EXPECT_EQ(assets.FindRecord(Base)->builtType, Reflection::Database::GetTypeByName("ShapeData").id);
        EXPECT_TRUE(assets.IsStandIn(standIn));
        const json saved = json::parse(assets.DocumentText("ScenePreset", KeptReferences::Key(scene), level));
        EXPECT_EQ(saved["Data"]["entities"]["Data"][0]["Data"]["BaseArchetype"]["Data"], Base);
    }

    // A kept reference is written as it was read: a short name stays short, and an "Instance" the file gave (false
    // for a blackboard, whose every reference receives an instance) stays.
    TEST(KeptReferences, AKeptReferenceIsWrittenInTheFormItWasRead)
    {
        KeptReferences run;
        const std::string file = "Content/behaviortrees/sentry.json";
        const json tree = Env("BehaviorTree", {{"Nodes", Env(MemberType("BehaviorTree", "Nodes"), nullptr)},
                                               {"BB", Reference("BlackBoard", "Notes.json")}});
        run.content.Write(file, tree.dump(4));
        const json scene =
            SceneJson::Scene({SceneJson::Archetype("Thing", {SceneJson::Transform(1.0f, 2.0f)}, "Base.json")});
        run.content.Write("Content/scenes/short.json", scene.dump(4));
        DamageFile(run.content.Root() / Relative(Base), Damage::DoesNotParse);
        fs::remove(run.content.Root() / Relative(Notes));
        AssetManager::Get().Startup();

        const json savedTree = json::parse(run.Saved(file, "BehaviorTree"));
        EXPECT_EQ(savedTree["Data"]["BB"]["Data"], "Notes.json");
        EXPECT_EQ(savedTree["Data"]["BB"]["Instance"], false);
        const json savedScene = json::parse(run.Saved("Content/scenes/short.json", "ScenePreset"));
        EXPECT_EQ(savedScene["Data"]["entities"]["Data"][0]["Data"]["BaseArchetype"]["Data"], "Base.json");
    }
} // namespace KeptReferencesTestsLocal
