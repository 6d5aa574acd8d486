#pragma once
// The entry of the sample logic module: the start-up calls Tamrix_Start.Run once the module is
// loaded. It takes over from the launcher: brings the default package's missing files up to date,
// reads its hello text through the facade, downloads the login content with the loading bar and
// opens the login scene. Content that fails to come in is logged as an error.
namespace Vantor {

struct Tamrix_Start {
  static void Run();
};

}  // namespace Vantor
