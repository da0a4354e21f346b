#pragma once
#include <functional>
#include <string>

class CommandLine;

// Fills the console's command table ("kill", "load", "switch", "spawn", "save", "fire", "run",
// "reload", "bind", "bindcmd", "bindsound", "bindmusic", "log", "lua", "set", "play", in that order)
// and its variable table ("var").
void AddConsoleCommands(CommandLine& console);

// What "bindsound", "bindmusic" and "play" ask of the audio system; an empty hook does nothing.
struct ConsoleAudio
{
    // Load the file under the handle; false when it did not open, and then nothing holds the handle.
    std::function<bool(const std::string& handle, const std::string& path)> loadSound;
    std::function<bool(const std::string& handle, const std::string& path)> loadStream;
    std::function<void(const std::string& handle)> playSound;
    std::function<void(const std::string& handle)> loopSound;
    std::function<void(const std::string& handle, float volume)> setVolume;
    std::function<void(const std::string& handle, float pitch)> setPitch;
    std::function<void(const std::string& handle, float speed)> setSpeed;
    // What the sound has now: a value its setter refused (and said so) is not the one it plays at.
    std::function<float(const std::string& handle)> getVolume;
    std::function<float(const std::string& handle)> getPitch;
    std::function<float(const std::string& handle)> getSpeed;
    // The file a handle was loaded from, or "" when no sound has the handle (so the commands can say
    // what they did: a handle that exists is left as it is).
    std::function<std::string(const std::string& handle)> boundPath;
    std::function<bool(const std::string& handle)> isPlaying;
};

// What the console reaches above its own layer, connected by the program.
struct ConsoleHooks
{
    // The entry-scene name that the console variable "entry" reads and writes ("MainScene" when
    // nothing is connected, and then writes are dropped).
    std::string* entrySceneName = nullptr;
    ConsoleAudio audio;
};

ConsoleHooks& GetConsoleHooks();

// The texts the console logs that are its own (the others are the commands' contract).
namespace ConsoleMessages
{
    inline constexpr const char* KillNeedsId = "Cannot kill \"%s\": it is not an entity id.";
    // A typed line whose first word is no command (lines from files and keys stay silent: a
    // comment in "config.cfg" is such a line).
    inline constexpr const char* UnknownCommand =
        "Unknown command \"%s\". The commands are: %s (docs/guide.md shows each with an example).";
    // A command given too few words (or, where the count is exact, too many): the command, what it
    // needs, an example line.
    inline constexpr const char* Usage = "\"%s\" needs %s, for example \"%s\"";
    // "lua" and "fire" with a tag that no entity with a script bears: the command, the tag.
    inline constexpr const char* NoEntityTagged = "\"%s\" did nothing: no entity with a script is tagged \"%s\"";
    // The same before the first scene is loaded (a line of config.cfg).
    inline constexpr const char* NoSceneYet =
        "\"%s\" did nothing: no entity is tagged \"%s\" yet, since no scene is loaded (config.cfg runs before the "
        "first scene)";
    // "fire" whose function no started script of those entities has: the tag, the function.
    inline constexpr const char* NoSuchFunction =
        "\"fire\" did nothing: no started script of an entity tagged \"%s\" has a function \"%s\"";

    // What a command did, one line each, so that no line that acted passes without a word.
    inline constexpr const char* Quitting = "\"kill\": the game ends after this frame";
    // the id, the entity's name
    inline constexpr const char* Killed = "\"kill\": entity %s (\"%s\") destroyed";
    inline constexpr const char* KilledUnnamed = "\"kill\": entity %s destroyed";
    inline constexpr const char* NoLiveEntity = "\"kill\" did nothing: no live entity has the id %s";
    // the archetype's name, the new id
    inline constexpr const char* Spawned = "Spawned \"%s\" as entity %llu";
    inline constexpr const char* SaveDoesNothing = "\"save\" does nothing: the game writes its saves when it ends";
    // the function, the count of entities, the tag
    inline constexpr const char* Fired = "Called %s on %d entities tagged \"%s\"";
    // the key name, the action or console line
    inline constexpr const char* BoundAction = "Bound %s to the action \"%s\"";
    inline constexpr const char* BoundLine = "Bound %s to the console line \"%s\"";
    // the command, the key name
    inline constexpr const char* NoSuchKey =
        "\"%s\": %s is no key name; it is bound with code 0, which no key produces";
    // "sound" or "music", the handle, the path
    inline constexpr const char* BoundSound = "Bound %s \"%s\" to %s";
    // the command, the handle, the path it keeps
    inline constexpr const char* HandleTaken = "\"%s\" did nothing: \"%s\" is already bound to %s";
    // the command, the path (the audio system has said why, in the line before), the handle
    inline constexpr const char* NothingBound = "\"%s\" did nothing: %s did not open, so nothing is bound to \"%s\"";
    // "set": the value, the variable, the value it keeps
    inline constexpr const char* SetNoNumber = "\"set\" did nothing: \"%s\" is no number %s can take; it stays %s";
    // "set" of a value of Globals whose Lua did not run (its error is the line before): the value,
    // the name, its value now (as it was, unless the value's Lua failed after an assignment)
    inline constexpr const char* SetDidNotRun = "\"set\" failed: \"%s\" did not run as Lua; %s is %s";
    inline constexpr const char* NoSceneToReload = "\"reload\" did nothing: no scene is loaded";
    // the handle, "once" or "looped", the volume, pitch and speed it plays at
    inline constexpr const char* Playing = "Playing \"%s\" %s (volume %g, pitch %g, speed %g)";
    inline constexpr const char* NoSoundBound =
        "\"play\" did nothing: no sound is bound to \"%s\" (bindsound binds one)";
    inline constexpr const char* SoundDidNotStart =
        "\"play\" did nothing: \"%s\" did not start (its file did not open, or its type is muted or at volume 0)";
}
