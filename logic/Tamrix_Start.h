#pragma once
// The entry of the sample logic module: the start-up calls Tamrix_Start.Run once the module is
// loaded. It takes over from the launcher: greets, reads an asset through the facade, downloads the
// login content with the loading bar and opens the login scene.
namespace Vantor {

struct Tamrix_Start {
  static void Run();
};

}  // namespace Vantor
