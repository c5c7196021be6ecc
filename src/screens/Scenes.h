#pragma once
// Every scene the game loads by name, and the builders that make them.
namespace soar {

class Runtime;

/// Registers "Intro", "Splash", "TitleScreen", "Level" and the other scenes with the runtime.
void RegisterScenes(Runtime& runtime);

}  // namespace soar
