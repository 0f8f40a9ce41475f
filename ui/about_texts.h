// The window's own fixed texts and templates. Tokens (%malware_name%, %version_number%,
// %contributions%) and the <BR> line-break marker are filled in once by FormCreate.
#pragma once

#include <QString>

namespace window_texts {

inline const QString kCaptionTemplate = QStringLiteral("Tervane Decrypter for %malware_name%");
inline const QString kSubtitleTemplate = QStringLiteral("For %malware_name% - Version %version_number%");
inline const QString kDecrypterNameTemplate =
    QStringLiteral("Tervane Decrypter for %malware_name% %version_number%");
inline const QString kCopyright = QStringLiteral("\u00A9 2026 Tervane Ltd");

inline const QString kMakerSite = QStringLiteral("https://www.tervane.example");
inline const QString kMakerSiteShown = QStringLiteral("www.tervane.example");
inline const QString kMakerLinkTemplate = QStringLiteral(
    "<a href=\"https://www.tervane.example/en/?ref=decrypter_%malware_name%\">www.tervane.example</a>");
inline const QString kAuthorMail = QStringLiteral("mara.lindqvist@tervane.example");

inline const QString kDisclaimer = QStringLiteral(
    "This software is provided \"as is\", without warranty of any kind, express or implied. You "
    "use it entirely at your own risk. Neither Tervane Ltd nor the author accepts any liability "
    "for loss of data or any other damage arising from its use.");
inline const QString kTermsQuestionTail = QStringLiteral("<BR><BR>Do you accept these terms?");
inline const QString kTermsCaption = QStringLiteral("Terms of use");

inline const QString kAboutTemplate =
    QStringLiteral("Written by Mara Lindqvist - Tervane Ltd - ") + kMakerLinkTemplate +
    QStringLiteral("<BR>%contributions%<BR>") + kDisclaimer +
    QStringLiteral(
        "<BR><BR>If you want to thank the author of this tool or if you are running into any "
        "unexpected issues please don't hesitate to contact me via email under "
        "<a href=\"mailto:mara.lindqvist@tervane.example\">mara.lindqvist@tervane.example</a>. "
        "I am always looking forward to receiving feedback and I am eager to fix bugs as well as "
        "implement decryption for newer malware variants if possible. When reporting files that "
        "can't be decrypted properly please make sure to include one of the encrypted files in "
        "your email.");

inline const QString kConfirmCaption = QStringLiteral("Please confirm");
inline const QString kFolderPickerTitle = QStringLiteral("Please select the folder your want to add:");
inline const QString kSaveDialogTitle = QStringLiteral("Save log file as");
// The error box of a copy the clipboard did not take (another program holds it open).
inline const QString kClipboardError = QStringLiteral("Cannot open clipboard.");
inline const QString kVersionError = QStringLiteral("Error when reading version info!");

}  // namespace window_texts
