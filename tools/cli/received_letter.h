// The files of a received letter, moved from where the library delivered them (M??????.FIL
// in the receive directory) to names a user can work with: each file under the name the
// letter gives it, the letter's text (QZMAIL.TXT) turned from the DOS code page with CR LF
// lines into UTF-8 with the host's line ends. A name is taken only when it is free (a
// taken one becomes "NAME (2).EXT", "NAME (3).EXT", ...), by a rename that never replaces
// (the converted text too, written beside the delivered copy first), so programs receiving
// into one directory at once never overwrite each other; and it never leads out of the
// directory. A delivered file is let go only once its final file is complete.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct ReceivedFile {
  std::string name;       // as the letter gives it (code page 866)
  std::string delivered;  // DOS path of the file the library delivered
  std::string placed;     // DOS path of the final file; empty while not placed
  std::string placed_name;  // the name to place it under (code page 866), when not its own
  bool letter_text = false;
};

// The name the letter gives a file, made safe to use in the receive directory: no path
// separator, drive colon or DOS wildcard, no control character, not "." or ".."; an empty
// name reads "file". Code page 866, as given.
std::string SafeFileName(std::string_view name);

// Where a delivered letter text (M000012.FIL) is converted before it takes its name
// (M000012.UTF beside it), and the converted text itself (false with `error`).
std::string ConvertedTextPath(const std::string& delivered);
bool ConvertedText(const std::string& delivered, std::string& text, std::string& error);

// Whether the file is the letter's own text.
bool IsLetterText(std::string_view name);

// Places every file of `files` not placed yet into the DOS directory `directory`. Returns
// an empty string when all are placed, else why the first that failed could not be; that
// one and the rest stay as delivered.
std::string PlaceReceivedFiles(const std::string& directory, std::vector<ReceivedFile>& files);

}  // namespace cli
