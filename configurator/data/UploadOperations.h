#pragma once

// The operations of the direct uploads, each one function on the uploader's frame.
namespace configurator {

class TUploader;

// Loads the label format of its slot into every device the target admits.
void LoadLabelFormats(TUploader& uploader);

// Loads the logo of its slot into every device the target admits.
void LoadLogos(TUploader& uploader);

// Loads the scroll rows and their settings into every device the target
// admits, then the shop name.
void LoadScrollAndShop(TUploader& uploader);

// Clears the PLUs of the target device.
void ClearPlus(TUploader& uploader);

enum class TimeTargets { kAllDevices, kTargetDevice };
// Sets the date and time of every device, or of the target device only.
void SetTime(TUploader& uploader, TimeTargets targets);

// Loads into every device with a stored layout the keys of its layout.
void LoadKeyboardLayouts(TUploader& uploader);

// Loads the operators into every device.
void LoadOperators(TUploader& uploader);
enum class PictureAction { kLoad, kDelete };
// Puts the pictures each device the target admits has chosen into its picture
// slots, or deletes the pictures of every slot.
void LoadPictures(TUploader& uploader, PictureAction action);

// Asks the addresses of the search range which scales answer and leaves the
// list of those that did in the program folder.
void SearchScales(TUploader& uploader);

}  // namespace configurator
