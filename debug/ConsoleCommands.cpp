/*
 * Implements the console's commands and adds them to a CommandLine's tables. A command takes the
 * words after its name, acts on the engine (entities, scenes, assets, input, audio, Lua) and logs
 * what happened, with SayUsage answering for the commands in its table when words are missing.
 * Audio and the entry scene's name are reached only through the object GetConsoleHooks returns,
 * and a hook that is not set is skipped or replaced by a default. Number texts that "spawn" and
 * "play" cannot read are thrown and caught by the CommandLine, while "set" warns and changes
 * nothing.
 */
#include "debug/ConsoleCommands.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "assets/Archetype.h"
#include "assets/ArchetypeLookup.h"
#include "assets/AssetManager.h"
#include "assets/SceneSystem.h"
#include "debug/CommandLine.h"
#include "debug/ConsoleLua.h"
#include "debug/KeyNames.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/LogSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/NameComponent.h"
#include "engine/ecs/Tag.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "physics/PhysicsSystem.h"
#include "scripting/Script.h"
#include "scripting/ScriptComponent.h"

namespace
{
    using Args = std::vector<std::string>;

    // The conversions "spawn" and "play" use: they throw for text that is no number, with the
    // texts the console has always shown for these cases.
    float ToFloat(const std::string& text)
    {
        // stof reads a leading number and ignores what follows, so "1.5x" gives 1.5; text that
        // starts with no number, or with one a float cannot hold, throws. The library's own
        // message differs between implementations, so it is replaced by a fixed text in the same
        // exception type.
        try
        {
            return std::stof(text);
        }
        catch (const std::invalid_argument&)
        {
            throw std::invalid_argument("invalid stof argument");
        }
        catch (const std::out_of_range&)
        {
            throw std::out_of_range("stof argument out of range");
        }
    }

    int ToInt(const std::string& text)
    {
        // Base 10, and again only the leading part counts: "1.9" gives 1, "yes" throws.
        try
        {
            return std::stoi(text);
        }
        catch (const std::invalid_argument&)
        {
            throw std::invalid_argument("invalid stoi argument");
        }
        catch (const std::out_of_range&)
        {
            throw std::out_of_range("stoi argument out of range");
        }
    }

    // Every word followed by `separator`, from `first` on.
    std::string Join(const Args& args, std::size_t first, const std::string& separator)
    {
        // The separator follows the last word too: from index 1, {KEY_F5, reload, scene} gives
        // "reload scene " with a space and "reloadscene" with an empty separator. A start past the
        // end gives an empty text.
        std::string text;
        for (std::size_t i = first; i < args.size(); ++i)
            text += args[i] + separator;
        return text;
    }

    // What each command needs, said when a line gives it too few words (or, where the count is
    // exact, too many): a line that did nothing without a word is taken for one that worked.
    struct CommandUsage
    {
        const char* command;
        const char* needs;
        const char* example;
    };
    // Names here must match the ones passed to SayUsage, which looks them up by text; a name that
    // is not listed logs nothing. "var" is no command but the variable behind "log var".
    constexpr CommandUsage ConsoleUsages[] = {
        {"load", "one or more asset names", "load cellar.json"},
        {"switch", "a scene's name", "switch cellar"},
        {"fire", "a tag and a function name", "fire Player onStart"},
        {"run", "one file name under Content", "run config.cfg"},
        {"reload", "\"scene\" or an asset's name", "reload torch.json"},
        {"bind", "a key name and an action", "bind KEY_J jump"},
        {"bindcmd", "a key name and a console line", "bindcmd KEY_F5 reload scene"},
        {"bindsound", "a handle and a sound file", "bindsound chime Content/RawAssets/SFX/chime.ogg"},
        {"bindmusic", "a handle and a music file", "bindmusic theme Content/RawAssets/Music/ashen_theme.ogg"},
        {"log", "text, or \"var\" and a variable's name", "log hello"},
        {"lua", "a tag and Lua code", "lua Player e.speed = 4"},
        {"set", "a name and a value, or \"help\"", "set timescale 0.5"},
        {"play", "a loaded sound's handle, or \"help\"", "play chime 0 0.5"},
        {"var", "a variable's name", "log var gravity"},
    };

    void SayUsage(std::string_view command)
    {
        for (const CommandUsage& usage : ConsoleUsages)
            if (command == usage.command)
                LogWarning(ConsoleMessages::Usage, usage.command, usage.needs, usage.example);
    }

    // The live entities of the active world tagged `tag` that have a script, in index order,
    // collected first: the calls may create or destroy entities. None is said: a tag that names
    // nothing (or a line of config.cfg, which runs before any scene) would otherwise do nothing
    // without a word.
    std::vector<EntityID> ScriptedWithTag(const std::string& tag, const char* command)
    {
        EntityManager& world = EntityManager::Active();
        std::vector<EntityID> found;
        for (EntityID id : ECS::View<ECS::Tag, ECS::ScriptComponent>(world))
            if (EntityGetComponent<ECS::Tag>(world, id)->text == tag)
                found.push_back(id);
        if (found.empty())
            LogWarning(SceneSystem::Get().currentScene.empty() ? ConsoleMessages::NoSceneYet
                                                               : ConsoleMessages::NoEntityTagged,
                       command, tag.c_str());
        return found;
    }

    std::string FormatFloat(double value)
    {
        // Six decimals, so 0.5 becomes "0.500000". The largest float has 39 digits before the
        // point and needs 48 characters with sign and terminator, so any finite float fits.
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%f", value);
        return buffer;
    }

    // The value of "set timescale" and "set gravity": the whole word, a number a float holds as a
    // finite one. Anything else is refused: a typo would stop time (0) or put infinities into the
    // world's positions.
    std::optional<float> ConsoleNumber(const std::string& text, const char* variable, double current)
    {
        char* end = nullptr;
        // strtod leaves end at the first character it did not use. "abc" leaves it at the start,
        // "0.5x" at the x, and "1e39" is read in full but becomes infinite as a float; all three
        // are refused, as are "inf" and "nan".
        const double value = std::strtod(text.c_str(), &end);
        if (end != text.c_str() && *end == '\0' && std::isfinite(static_cast<float>(value)))
            return static_cast<float>(value);
        LogWarning(ConsoleMessages::SetNoNumber, text.c_str(), variable, FormatFloat(current).c_str());
        return std::nullopt;
    }

    std::string EntrySceneName()
    {
        const std::string* entry = GetConsoleHooks().entrySceneName;
        return entry ? *entry : "MainScene";
    }

    void Kill(Args& args)
    {
        if (args.empty())
        {
            LogMessage(ConsoleMessages::Quitting);
            Engine::Quit();
            return;
        }
        const std::string& text = args.front();
        // A script line with two spaces after the name gives an empty word here; it must not count
        // as the bare command, which quits.
        if (text.empty())
            return;
        // Automatic base: "0x" hexadecimal, a leading 0 octal, otherwise decimal.
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(text.c_str(), &end, 0);
        // The whole word must be a number: "12abc" stops at the a and is refused, while "010"
        // passes as 8 and "0x1F" as 31.
        if (end == text.c_str() || *end != '\0')
        {
            LogWarning(ConsoleMessages::KillNeedsId, text.c_str());
            return;
        }
        EntityManager& world = EntityManager::Active();
        const EntityID id(static_cast<std::uint64_t>(value));
        const std::string shown = std::to_string(id.Id);
        if (!world.IsLive(id))
        {
            LogWarning(ConsoleMessages::NoLiveEntity, shown.c_str());
            return;
        }
        const auto* name = EntityGetComponent<ECS::NameComponent>(world, id);
        // The name is copied because the component it sits in goes with the entity, and the
        // message comes after.
        const std::string named = name != nullptr ? name->name : std::string();
        world.DestroyEntity(id);
        if (named.empty())
            LogMessage(ConsoleMessages::KilledUnnamed, shown.c_str());
        else
            LogMessage(ConsoleMessages::Killed, shown.c_str(), named.c_str());
    }

    void Load(Args& args)
    {
        if (args.empty())
            SayUsage("load");
        for (const std::string& name : args)
            AssetManager::Get().GetAsset(name);
    }

    void Switch(Args& args)
    {
        if (args.empty())
        {
            SayUsage("switch");
            return;
        }
        SceneSystem& scenes = SceneSystem::Get();
        // A scene already loaded is not loaded again, and when loading fails no switch is made.
        if (scenes.IsLoaded(args[0]) || scenes.LoadScene(args[0]))
            scenes.SwitchScene(args[0]);
    }

    void Spawn(Args& args)
    {
        // A missing name is passed on as an empty one, so that FindArchetype, not this function,
        // deals with it; null ends the command before anything is created.
        const ECS::Archetype* archetype = ECS::FindArchetype(args.empty() ? std::string() : args[0], "spawn");
        if (archetype == nullptr)
            return;
        EntityManager& world = EntityManager::Active();
        const EntityID id = world.InstantiateArchetype(*archetype);
        if (!id.IsValid())
            return;
        const auto* name = EntityGetComponent<ECS::NameComponent>(world, id);
        LogMessage(ConsoleMessages::Spawned, name != nullptr ? name->name.c_str() : "",
                   static_cast<unsigned long long>(id.Id));
        // Coordinates are optional but come as a pair: with fewer than two, or with an empty word
        // among them, the entity stays where its archetype put it.
        if (args.size() < 3 || args[1].empty() || args[2].empty())
            return;
        auto* transform = EntityGetComponent<ECS::Transform>(world, id);
        if (transform == nullptr)
            return;
        // Both numbers are read before the transform is touched, so a bad y leaves no half-changed
        // position. By then the entity exists, and it stays when ToFloat throws.
        const float x = ToFloat(args[1]);
        const float y = ToFloat(args[2]);
        transform->position = {x, y, 1.0f};
        transform->dirty = true;
    }

    // Whether the component's script has started and has a function of that name, which is what
    // CallFunction needs to call anything.
    bool HasFunction(const ECS::ScriptComponent& script, const std::string& name)
    {
        // The order matters: the instance must be known to exist before GetFunction is called on
        // it.
        return script.started && script.instance != nullptr && !script.Data.table.IsNil() &&
               !script.instance->GetFunction(name).IsNil();
    }

    void Fire(Args& args)
    {
        if (args.size() != 2)
        {
            SayUsage("fire");
            return;
        }
        EntityManager& world = EntityManager::Active();
        const std::vector<EntityID> tagged = ScriptedWithTag(args[0], "fire");
        int called = 0;
        // The component is looked up again for each id, since a function called earlier in the
        // loop may have destroyed that entity or removed its script.
        for (EntityID id : tagged)
            if (auto* script = EntityGetComponent<ECS::ScriptComponent>(world, id))
            {
                called += HasFunction(*script, args[1]) ? 1 : 0;
                ECS::ScriptComponent::CallFunction(*script, args[1], script->Data.table);
            }
        // With nothing tagged, ScriptedWithTag has already warned, so neither line is logged.
        if (!tagged.empty() && called == 0)
            LogWarning(ConsoleMessages::NoSuchFunction, args[0].c_str(), args[1].c_str());
        else if (called > 0)
            LogMessage(ConsoleMessages::Fired, args[1].c_str(), called, args[0].c_str());
    }

    void Reload(Args& args)
    {
        if (args.empty())
        {
            SayUsage("reload");
            return;
        }
        // The word "scene" is taken: an asset with exactly that name cannot be reloaded from here.
        // Reloading the scene is a switch to the one already current.
        if (args[0] == "scene")
        {
            SceneSystem& scenes = SceneSystem::Get();
            if (scenes.currentScene.empty())
                LogWarning(ConsoleMessages::NoSceneToReload);
            else
                scenes.SwitchScene(scenes.currentScene);
            return;
        }
        AssetManager::Get().ReloadAsset(args[0]);
    }

    void Bind(Args& args, bool consoleLine)
    {
        if (args.size() < 2)
        {
            SayUsage(consoleLine ? "bindcmd" : "bind");
            return;
        }
        const int code = KeyNames::LookupOrAdd(args[0]);
        // A console line keeps its words apart (each followed by one space); an action name is glued.
        const std::string action = Join(args, 1, consoleLine ? " " : "");
        // "bind KEY_J big jump" stores "bigjump"; "bindcmd KEY_F5 reload scene" stores "reload
        // scene ". At least one word follows the key, so a console action is never empty and
        // cutting its last space for the log cannot underflow.
        Input::AddAction(code, action, consoleLine);
        // No key or button has code 0: the binding can never act.
        if (code == 0)
            LogWarning(ConsoleMessages::NoSuchKey, consoleLine ? "bindcmd" : "bind", args[0].c_str());
        else if (consoleLine)
            LogMessage(ConsoleMessages::BoundLine, args[0].c_str(), action.substr(0, action.size() - 1).c_str());
        else
            LogMessage(ConsoleMessages::BoundAction, args[0].c_str(), action.c_str());
    }

    void BindAudio(Args& args, bool music)
    {
        if (args.size() < 2)
        {
            SayUsage(music ? "bindmusic" : "bindsound");
            return;
        }
        const ConsoleAudio& audio = GetConsoleHooks().audio;
        const auto& load = music ? audio.loadStream : audio.loadSound;
        if (!load)
            return;
        // A handle that exists keeps its sound.
        if (const std::string kept = audio.boundPath ? audio.boundPath(args[0]) : std::string(); !kept.empty())
        {
            // An empty text from boundPath, or no such hook, means the handle is free, so only a
            // known path gets here.
            LogWarning(ConsoleMessages::HandleTaken, music ? "bindmusic" : "bindsound", args[0].c_str(), kept.c_str());
            return;
        }
        // A file that did not open binds nothing: the handle stays free for one that does.
        if (!load(args[0], args[1]))
        {
            LogWarning(ConsoleMessages::NothingBound, music ? "bindmusic" : "bindsound", args[1].c_str(),
                       args[0].c_str());
            return;
        }
        LogMessage(ConsoleMessages::BoundSound, music ? "music" : "sound", args[0].c_str(), args[1].c_str());
    }

    void Lua(Args& args)
    {
        if (args.empty())
        {
            SayUsage("lua");
            return;
        }
        // "lua Player e.speed = 4" gives the chunk "e.speed = 4 ". Typed lines have lost their
        // empty words, so runs of spaces shrink to one, whereas script lines keep theirs.
        const std::string code = Join(args, 1, " ");
        for (EntityID id : ScriptedWithTag(args[0], "lua"))
            ConsoleLua::RunOnEntity(id, code);
    }

    void Play(Args& args)
    {
        if (args.empty())
        {
            SayUsage("play");
            return;
        }
        if (args[0] == "help")
        {
            LogMessage("This command plays audio. args: [name] [isLooping(0:false, 1:true)] [volume] [pitch] [speed]");
            return;
        }
        // Everything is read before anything plays, so a bad number plays nothing.
        const bool looping = args.size() > 1 && ToInt(args[1]) != 0;
        // "play chime 0 0.5" plays once at volume 0.5, with pitch and speed at 1. The defaults are
        // passed to the setters as well, so settings from an earlier play do not carry over.
        const float volume = args.size() > 2 ? ToFloat(args[2]) : 1.0f;
        const float pitch = args.size() > 3 ? ToFloat(args[3]) : 1.0f;
        const float speed = args.size() > 4 ? ToFloat(args[4]) : 1.0f;
        const ConsoleAudio& audio = GetConsoleHooks().audio;
        const std::string& handle = args[0];
        if (audio.boundPath && audio.boundPath(handle).empty())
        {
            LogWarning(ConsoleMessages::NoSoundBound, handle.c_str());
            return;
        }
        const auto& start = looping ? audio.loopSound : audio.playSound;
        if (!start)
            return;
        start(handle);
        if (audio.setVolume)
            audio.setVolume(handle, volume);
        if (audio.setPitch)
            audio.setPitch(handle, pitch);
        if (audio.setSpeed)
            audio.setSpeed(handle, speed);
        // Without an isPlaying hook the sound counts as started.
        if (audio.isPlaying && !audio.isPlaying(handle))
            LogWarning(ConsoleMessages::SoundDidNotStart, handle.c_str());
        else
        {
            // What it plays at: a value refused by its setter (the line before says so) left the old one.
            const auto now = [&](const std::function<float(const std::string&)>& get, float asked)
            { return static_cast<double>(get ? get(handle) : asked); };
            LogMessage(ConsoleMessages::Playing, handle.c_str(), looping ? "looped" : "once",
                       now(audio.getVolume, volume), now(audio.getPitch, pitch), now(audio.getSpeed, speed));
        }
    }
}

ConsoleHooks& GetConsoleHooks()
{
    // Built on the first call and shared by all callers, who fill it through the reference.
    // entrySceneName is a plain pointer, so the string behind it must outlive its use here.
    static ConsoleHooks hooks;
    return hooks;
}

// The "run", "log", "set" and "var" functions keep a reference to console, so it must outlive its
// tables, and a copy of it would still act on the original. Names are in lower case because
// Execute lowers the typed word before looking it up. The order here is the order of CommandNames.
void AddConsoleCommands(CommandLine& console)
{
    console.AddCommand("kill", Kill);
    console.AddCommand("load", Load);
    console.AddCommand("switch", Switch);
    console.AddCommand("spawn", Spawn);
    // Nothing to save on command; said, so the line is not taken for a save.
    console.AddCommand("save", [](Args&) { LogMessage(ConsoleMessages::SaveDoesNothing); });
    console.AddCommand("fire", Fire);
    console.AddCommand("run", [&console](Args& args) {
        // A name with a space arrives as two words and gets the usage text, not half a file name.
        if (args.size() == 1)
            console.RunFile(args[0]);
        else
            SayUsage("run");
    });
    console.AddCommand("reload", Reload);
    console.AddCommand("bind", [](Args& args) { Bind(args, false); });
    console.AddCommand("bindcmd", [](Args& args) { Bind(args, true); });
    console.AddCommand("bindsound", [](Args& args) { BindAudio(args, false); });
    console.AddCommand("bindmusic", [](Args& args) { BindAudio(args, true); });
    console.AddCommand("log", [&console](Args& args) {
        if (args.empty())
        {
            SayUsage("log");
            return;
        }
        // Only the first word can name a variable: "log var gravity" calls "var" with {gravity},
        // while "log the var" is plain text.
        if (const auto variable = console.variables.find(args[0]); variable != console.variables.end())
        {
            args.erase(args.begin());
            variable->second(args);
            return;
        }
        std::string text;
        for (const std::string& arg : args)
        {
            // A backslash lets a variable's name be logged as text: "\var" prints var. Before any
            // other word the backslash stays, so "\abc" is printed as typed.
            const bool escapedVariable = arg.size() > 1 && arg[0] == '\\' && console.variables.count(arg.substr(1));
            text += (escapedVariable ? arg.substr(1) : arg) + " ";
        }
        Logging::Log(text);
    });
    console.AddCommand("lua", Lua);
    console.AddCommand("set", [&console](Args& args) {
        if (args.empty())
        {
            SayUsage("set");
            return;
        }
        const std::string& name = args[0];
        // Tested before the word count, since "help" comes without a value.
        if (name == "help")
        {
            LogMessage("timescale: [float]");
            LogMessage("gravity: [float]");
            LogMessage("entry: [string]");
            for (const std::string& defined : console.definedNames)
                LogMessage("%s: [any]", defined.c_str());
            return;
        }
        if (args.size() == 1)
        {
            LogMessage("Cannot set \"%s\" without a value.", name.c_str());
            LogMessage("Type \"set help\" for a list of all assignable variables.");
            return;
        }
        // Only one word is the value; further words are ignored, so a Lua value must be written
        // without spaces, as in "set pos {1,2}".
        const std::string& value = args[1];
        if (name == "timescale")
        {
            if (const auto scale = ConsoleNumber(value, "timescale", Time::GetTimeScale()))
            {
                // 0 and below stop time; the line says what took effect.
                const float set = *scale > 0.0f ? *scale : 0.0f;
                Time::SetTimeScale(set);
                LogMessage("Set timescale to %f", static_cast<double>(set));
            }
        }
        else if (name == "gravity")
        {
            if (const auto gravity = ConsoleNumber(value, "gravity", PhysicsSystem::Get().gravity))
            {
                PhysicsSystem::Get().gravity = *gravity;
                LogMessage("Set gravity to %f", static_cast<double>(*gravity));
            }
        }
        else if (name == "entry")
        {
            LogMessage("Set entry point to %s", value.c_str());
            if (std::string* entry = GetConsoleHooks().entrySceneName)
                *entry = value;
        }
        else
        {
            // A value whose Lua did not run set nothing: no line says it did, and a new name is not
            // defined by it.
            const bool defined = console.IsDefined(name);
            // defined was read first because DefineScriptGlobal adds the name on success, and the
            // message below depends on whether it was new.
            const bool ran = defined ? console.SetScriptGlobal(name, value) : console.DefineScriptGlobal(name, value);
            // Read back from Lua, so the line shows the result, not the typed text: "set lives
            // 1+2" reports 3.
            const std::string now = CommandLine::ScriptGlobalText(name);
            if (!ran)
                LogWarning(ConsoleMessages::SetDidNotRun, value.c_str(), name.c_str(), now.c_str());
            else if (defined)
                LogMessage("set %s to %s", name.c_str(), now.c_str());
            else
                LogMessage("defined %s = %s", name.c_str(), now.c_str());
        }
    });
    console.AddCommand("play", Play);

    // Names created by "set" are looked up first. They cannot hide the three built-in ones, as
    // "set" handles those before it defines anything.
    console.AddVariable("var", [&console](Args& args) {
        if (args.empty())
        {
            SayUsage("var");
            return;
        }
        const std::string& name = args[0];
        if (console.IsDefined(name))
            LogMessage("%s = %s", name.c_str(), CommandLine::ScriptGlobalText(name).c_str());
        else if (name == "gravity")
            LogMessage("%s = %s", "gravity", FormatFloat(PhysicsSystem::Get().gravity).c_str());
        else if (name == "timescale")
            LogMessage("%s = %s", "timescale", FormatFloat(Time::GetTimeScale()).c_str());
        else if (name == "entry")
            LogMessage("%s = %s", "entry", EntrySceneName().c_str());
        else
            LogWarning("Variable \"%s\" does not exist.", name.c_str());
    });
}
