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
    std::function<void(const std::string& handle, const std::string& path)> loadSound;
    std::function<void(const std::string& handle, const std::string& path)> loadStream;
    std::function<void(const std::string& handle)> playSound;
    std::function<void(const std::string& handle)> loopSound;
    std::function<void(const std::string& handle, float volume)> setVolume;
    std::function<void(const std::string& handle, float pitch)> setPitch;
    std::function<void(const std::string& handle, float speed)> setSpeed;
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
}
