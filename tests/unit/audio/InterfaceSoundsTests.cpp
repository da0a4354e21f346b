#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AudioSystemFixture.h"
#include "audio/Audio.h"
#include "debug/CommandLine.h"
#include "debug/ConsoleCommands.h"
#include "graphics/widgets/Button.h"
#include "graphics/widgets/Slider.h"

namespace fs = std::filesystem;

// Buttons and sliders play their sounds by name; the shipped start-up lines must load a sound
// under each name they use, from a file that is shipped.
TEST_F(AudioSystemTest, TheShippedConfigBindsTheSoundsOfButtonsAndSliders)
{
    const fs::path shipped = fs::path(MARROWFEN_SOURCE_DIR) / "Content";
    const fs::path target = content.Root() / "Content";
    fs::copy_file(shipped / "config.cfg", target / "config.cfg", fs::copy_options::overwrite_existing);
    fs::copy(shipped / "RawAssets" / "SFX", target / "RawAssets" / "SFX",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ConsoleAudio& hooks = GetConsoleHooks().audio;
    const ConsoleAudio before = hooks;
    hooks.loadSound = &Audio::BindSound; // as the program connects it
    CommandLine().RunFile("config.cfg");
    hooks = before;

    const ECS::Button button;
    const ECS::Slider slider;
    for (const std::string& handle : {button.clickSFX, button.hoverSFX, slider.clickSFX, slider.hoverSFX})
    {
        Audio::PlaySound(handle);
        ASSERT_TRUE(Audio::SoundPlaying(handle)) << handle;
        EXPECT_GT(AudioSignals::Rms(AudioSignals::Render(audio.Backend(), 1024), 0), 0.01f) << handle;
        Audio::StopSound(handle);
    }
}
