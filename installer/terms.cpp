/*
 * Holds the licence text the installer shows, one array entry per memo line. The installer's
 * constructor adds the entries in order to a read-only, word-wrapping memo, so each entry shows as
 * one paragraph and an empty entry shows as a blank line.
 */
#include "installer/terms.h"

namespace installer {

// The count 59 must match the declaration in terms.h. Extra strings fail to compile, while missing
// ones leave trailing null pointers that the memo loop would still pass to Lines().Add. Adjacent
// literals within one entry are joined at compile time into a single paragraph. No code reads the
// text itself: the Install button depends only on the agreement box, not on the memo having been
// scrolled or read, so editing these sections changes what is shown but nothing the installer
// does.
const std::array<const char*, 59> TermsOfService = {
    "TALLYFOX TERMS OF SERVICE AND LICENCE AGREEMENT",
    "",
    "1. Definitions and Acceptance",
    "1.1. In these terms, \"Brindlemoor\" means the maker of the software, \"the software\" "
    "means the Tallyfox roulette assistant together with its installer, pictures, tables, "
    "settings and help page, and \"you\" means the person who installs or uses the software. "
    "Words such as \"including\" introduce examples and do not limit the meaning of the words "
    "before them.",
    "1.2. By ticking the box \"I Agree with the License\" and pressing the Install button you "
    "accept these terms. If you do not accept them, close the installer window now; nothing "
    "will have been installed or changed on your computer.",
    "1.3. These terms are the whole agreement between you and Brindlemoor about the software. "
    "They replace anything said or written before about it.",
    "2. Licence",
    "2.1. Brindlemoor grants you a personal, non-exclusive and non-transferable licence to "
    "install the software on computers that you own or control and to use it for your own, "
    "non-commercial purposes. You may keep a backup copy of the installer.",
    "2.2. The software is licensed, not sold. Brindlemoor keeps every right in the software "
    "that these terms do not expressly give to you, including its name, its pictures and its "
    "help page.",
    "2.3. The licence ends at once if you break these terms. When it ends you must stop using "
    "the software and delete the installed folder and the desktop shortcut.",
    "3. Restrictions",
    "3.1. You must not, and you must not let anyone else:",
    "(a) sell, rent, lend or sublicense the software, or pass it on as part of another product;",
    "(b) change the software or its files in order to remove or alter the partner identifier, "
    "the links or the promotion it shows;",
    "(c) present the software as a device that predicts, controls or influences the result of "
    "any game;",
    "(d) use the software where gambling, or software that assists gambling, is against the law;",
    "(e) use the software to break the rules of any casino or gaming site you play on.",
    "3.2. Nothing in this section limits any right that the law gives you and that cannot be "
    "excluded by agreement, such as a right to study how the software works so that it can work "
    "together with other programs.",
    "4. What the Installer Does on Your Computer",
    "4.1. The installer reads the Program Files folder from your system settings, creates the "
    "folder Brindlemoor in it with the subfolders temp, pics and skins, and copies 242 files "
    "into them without asking any further question. The folder temp is created for later use "
    "and is left empty. Nothing is written outside the Brindlemoor folder except the desktop "
    "shortcut.",
    "4.2. If a file of an earlier installation is already there, it is replaced. This includes "
    "the settings file and the four casino tables, so the settings you changed and the "
    "signatures you taught return to the shipped ones. The desktop shortcut is replaced as "
    "well.",
    "4.3. The installer always puts a shortcut named Tallyfox on your desktop and always starts "
    "the launcher when the copying is done. These two steps are not offered as choices; you can "
    "delete the shortcut afterwards.",
    "4.4. If the box \"Install Macromedia Flash\" is ticked, the installer tries to start the "
    "Flash player's set-up program from its own folder. That set-up is a separate product with "
    "its own terms, and this package may not contain it. When it is missing, nothing is "
    "reported and the installation goes on without it.",
    "4.5. If a file cannot be copied, the system shows a message and the installer goes on with "
    "the next file. An installation that reports errors may leave the software incomplete.",
    "5. Network Use and Promotion",
    "5.1. While it runs, the software fetches small text files from Brindlemoor's affiliate "
    "server without telling you: first ten seconds after it starts, then every ten seconds "
    "until all nine files have arrived, and after that every twenty minutes. It does so as long "
    "as it runs, and there is no setting that turns this off. If the server cannot be reached, "
    "the software tries again later.",
    "5.2. These files decide which casino links and banners the software shows and where a "
    "click on them leads. Every casino address that the software opens carries the partner "
    "identifier stored in its settings.",
    "5.3. Brindlemoor may be paid by the casinos it links to when you visit them or play there. "
    "The links and banners are advertising; they are not advice and not a recommendation of any "
    "casino.",
    "5.4. The requests of 5.1 carry the usual data of any web request, such as your network "
    "address, and nothing else about you. The software does not send your spins, your settings "
    "or any screen capture anywhere, and it does not read any other file on your computer.",
    "6. No Guarantee of Winnings",
    "6.1. Roulette is a game of chance. Every spin is independent of the spins before it, and "
    "every bet on the table has a built-in advantage for the casino that no way of betting can "
    "remove. Over many spins, a player who keeps betting can expect to lose money, whatever the "
    "system used.",
    "6.2. The strategies, tips, statistics and highlighted bets of the software describe the "
    "spins you have entered. They do not predict the next number, and following them does not "
    "improve your chance of winning.",
    "6.3. You alone decide whether, where and how much to bet, and you alone bear every loss "
    "that results, whether or not you followed a tip shown by the software.",
    "7. Responsible Gambling",
    "7.1. You must be of legal age for gambling where you live and where the casino is "
    "established, and you must make sure that playing online roulette is lawful for you before "
    "you use the software.",
    "7.2. Never bet money that you cannot afford to lose, do not try to win back losses, and "
    "set yourself limits of time and money before you start to play. Take frequent breaks, and "
    "do not play when you are tired, upset or under the influence of alcohol.",
    "7.3. If gambling stops being fun or causes problems for you or for people close to you, "
    "stop playing and ask for help from a gambling support service in your country.",
    "8. Disclaimer of Warranties and Limitation of Liability",
    "8.1. The software is provided \"as is\" and \"as available\". Brindlemoor gives no "
    "warranty that the software is free of errors, that it will run without interruption, that "
    "it will recognise numbers on the screen correctly, or that it suits any particular "
    "purpose. Brindlemoor does not promise to correct errors, to keep its server running or to "
    "provide support.",
    "8.2. To the extent the law allows:",
    "8.2.1. Brindlemoor is not liable for any loss of money, stakes, winnings, data, profit or "
    "opportunity, nor for any indirect or consequential loss, that arises from the use of the "
    "software or from being unable to use it, even if Brindlemoor was told that such a loss "
    "could happen.",
    "8.2.2. Brindlemoor is not responsible for the casinos and other sites the software links "
    "to, for their content, their games, their payouts or the way they handle your personal "
    "data.",
    "8.2.2.1. Your dealings with a casino, including deposits, bets, bonuses and withdrawals, "
    "are solely between you and that casino and are governed by its own terms.",
    "8.2.2.2. A number that the software reads from the screen may be wrong. Always check it "
    "against the casino's own display before you confirm it.",
    "8.3. Nothing in these terms excludes liability for death or personal injury caused by "
    "negligence, for fraud, or for any other matter for which liability cannot lawfully be "
    "excluded.",
    "9. Privacy and Data",
    "9.1. The software keeps its settings, casino tables and the last screen capture as plain "
    "files in its installed folder on your computer. It keeps no logs, and the spins you enter "
    "are lost when you close it. The position of the window, the language and the strategy "
    "parameters are written to the settings file when you close the software.",
    "9.2. The software takes small captures of the part of the screen you choose, only when you "
    "ask it to recognise a number, and only to compare them with the stored signatures.",
    "9.3. Casino and other sites that you open through the software, in its embedded browser or "
    "in your own web browser, may collect data about you under their own privacy policies, "
    "which Brindlemoor does not control and for which it is not responsible.",
    "10. Updates, Reinstallation and Removal",
    "10.1. Brindlemoor may change the promotion files on its server at any time, which changes "
    "the links and banners the software shows, without a new version of the software being "
    "installed.",
    "10.2. Running the installer again replaces all installed files, including your settings "
    "and casino tables. Make a copy of these files first if you want to keep them.",
    "10.3. To remove the software, close it and delete the folder Brindlemoor in your Program "
    "Files folder and the Tallyfox shortcut on your desktop. Nothing else is left behind by the "
    "installer. A Flash player installed by its own set-up is removed by that product's own "
    "means.",
    "11. General",
    "11.1. Brindlemoor may change these terms for later versions of the software. The terms "
    "shown by the installer you used apply to the copy it installed.",
    "11.2. If any part of these terms is found invalid or unenforceable, that part is limited "
    "to the minimum extent necessary and the rest of the terms stays in full force.",
    "11.3. If Brindlemoor does not enforce a right under these terms at once, or at all in a "
    "particular case, it does not give up that right and may still enforce it later.",
    "11.4. You may not transfer your rights under these terms to anyone else. Brindlemoor may "
    "transfer its rights and duties to another company that takes over the software.",
    "11.5. These terms are governed by the law of the country where Brindlemoor is established, "
    "without prejudice to the mandatory consumer protection of the country where you live.",
};

}  // namespace installer
