<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>EncryptionManager</name>
    <message>
        <source>Unlock your clipboard history</source>
        <comment>biometric unlock prompt</comment>
        <translation>Unlock your clipboard history</translation>
    </message>
</context>
<context>
    <name>Kavra</name>
    <message>
        <source>Record</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>Mask</source>
        <translation>Mask</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Skip</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>Keep</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>Ignore</translation>
    </message>
    <message>
        <source>Treat as Sensitive</source>
        <translation>Treat as Sensitive</translation>
    </message>
    <message>
        <source>Unlimited</source>
        <translation>Unlimited</translation>
    </message>
    <message>
        <source>3 days</source>
        <translation>3 days</translation>
    </message>
    <message>
        <source>7 days</source>
        <translation>7 days</translation>
    </message>
    <message>
        <source>30 days</source>
        <translation>30 days</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Plain Text</source>
        <translation>Plain Text</translation>
    </message>
    <message>
        <source>Formatting isn’t available for %@.</source>
        <translation>Formatting isn’t available for %@.</translation>
    </message>
    <message>
        <source>This text isn’t valid UTF-8.</source>
        <translation>This text isn’t valid UTF-8.</translation>
    </message>
    <message>
        <source>The formatted text would be too large to show.</source>
        <translation>The formatted text would be too large to show.</translation>
    </message>
    <message>
        <source>Invalid JSON at line %@, column %@: %@.</source>
        <translation>Invalid JSON at line %@, column %@: %@.</translation>
    </message>
    <message>
        <source>Invalid XML at line %@, column %@: %@.</source>
        <translation>Invalid XML at line %@, column %@: %@.</translation>
    </message>
    <message>
        <source>unexpected end of text</source>
        <translation>unexpected end of text</translation>
    </message>
    <message>
        <source>unexpected character</source>
        <translation>unexpected character</translation>
    </message>
    <message>
        <source>the top level must be an object or an array</source>
        <translation>the top level must be an object or an array</translation>
    </message>
    <message>
        <source>unescaped control character in a string</source>
        <translation>unescaped control character in a string</translation>
    </message>
    <message>
        <source>invalid escape sequence</source>
        <translation>invalid escape sequence</translation>
    </message>
    <message>
        <source>unpaired surrogate</source>
        <translation>unpaired surrogate</translation>
    </message>
    <message>
        <source>invalid number</source>
        <translation>invalid number</translation>
    </message>
    <message>
        <source>nested more than 512 levels deep</source>
        <translation>nested more than 512 levels deep</translation>
    </message>
    <message>
        <source>its entities would expand it past the allowed size</source>
        <translation>its entities would expand it past the allowed size</translation>
    </message>
    <message>
        <source>Could not update launch at login: %@</source>
        <translation>Could not update launch at login: %@</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Kavra Clipboard Manager</source>
        <translation>Kavra Clipboard Manager</translation>
    </message>
    <message>
        <source>Toggle Sidebar (%@)</source>
        <translation>Toggle Sidebar (%@)</translation>
    </message>
    <message>
        <source>Paste Queue: %@ remaining</source>
        <translation>Paste Queue: %@ remaining</translation>
    </message>
    <message>
        <source>Paste Queue: %@ remaining • Collecting</source>
        <translation>Paste Queue: %@ remaining • Collecting</translation>
    </message>
    <message>
        <source>Open Main Window</source>
        <translation>Open Main Window</translation>
    </message>
    <message>
        <source>Resume Capture</source>
        <translation>Resume Capture</translation>
    </message>
    <message>
        <source>Pause Capture</source>
        <translation>Pause Capture</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Settings…</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Check for Updates…</translation>
    </message>
    <message>
        <source>Quit Kavra Clipboard</source>
        <translation>Quit Kavra Clipboard</translation>
    </message>
    <message>
        <source>Kavra Clipboard</source>
        <translation>Kavra Clipboard</translation>
    </message>
    <message>
        <source>Kavra keeps running and recording your copies.</source>
        <translation>Kavra keeps running and recording your copies.</translation>
    </message>
    <message>
        <source>To bring its window back, open Kavra again from the applications menu or run &quot;kavra&quot;. To quit, press Ctrl+Q in one of its windows or run &quot;kavra --quit&quot;.</source>
        <translation>To bring its window back, open Kavra again from the applications menu or run &quot;kavra&quot;. To quit, press Ctrl+Q in one of its windows or run &quot;kavra --quit&quot;.</translation>
    </message>
    <message>
        <source>Clipboard capture is paused.</source>
        <translation>Clipboard capture is paused.</translation>
    </message>
    <message>
        <source>Software Update</source>
        <translation>Software Update</translation>
    </message>
    <message>
        <source>Version %@</source>
        <translation>Version %@</translation>
    </message>
    <message>
        <source>Open Download Page</source>
        <translation>Open Download Page</translation>
    </message>
    <message>
        <source>No update feed is configured.</source>
        <translation>No update feed is configured.</translation>
    </message>
    <message>
        <source>The update feed is too large.</source>
        <translation>The update feed is too large.</translation>
    </message>
    <message>
        <source>Could not reach the update feed: %@</source>
        <translation>Could not reach the update feed: %@</translation>
    </message>
    <message>
        <source>The update feed could not be read.</source>
        <translation>The update feed could not be read.</translation>
    </message>
    <message>
        <source>Kavra Clipboard is up to date.</source>
        <translation>Kavra Clipboard is up to date.</translation>
    </message>
    <message>
        <source>A new version is available.</source>
        <translation>A new version is available.</translation>
    </message>
    <message>
        <source>The update feed gave a download link that cannot be opened safely.</source>
        <translation>The update feed gave a download link that cannot be opened safely.</translation>
    </message>
    <message>
        <source>Nothing to copy.</source>
        <translation>Nothing to copy.</translation>
    </message>
    <message>
        <source>Clipboard changed while preparing this clip. Please try again.</source>
        <translation>Clipboard changed while preparing this clip. Please try again.</translation>
    </message>
    <message>
        <source>Migrating...</source>
        <translation>Migrating...</translation>
    </message>
    <message>
        <source>Setup Secure Vault</source>
        <translation>Setup Secure Vault</translation>
    </message>
    <message>
        <source>Welcome Back</source>
        <translation>Welcome Back</translation>
    </message>
    <message numerus="yes">
        <source>Encrypting %n clips...</source>
        <translation>
            <numerusform>Encrypting %n clip...</numerusform>
            <numerusform>Encrypting %n clips...</numerusform>
        </translation>
    </message>
    <message>
        <source>Create a password to encrypt your clipboard history.</source>
        <translation>Create a password to encrypt your clipboard history.</translation>
    </message>
    <message>
        <source>Enter your password to access your clipboard history.</source>
        <translation>Enter your password to access your clipboard history.</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Confirm password</source>
        <translation>Confirm password</translation>
    </message>
    <message>
        <source>Create Vault &amp; Encrypt</source>
        <translation>Create Vault &amp; Encrypt</translation>
    </message>
    <message>
        <source>Enter Password</source>
        <translation>Enter Password</translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation>Unlock</translation>
    </message>
    <message>
        <source>Forgot Password?</source>
        <translation>Forgot Password?</translation>
    </message>
    <message>
        <source>Reset Everything?</source>
        <translation>Reset Everything?</translation>
    </message>
    <message>
        <source>This will delete all your clipboard history and settings. This cannot be undone.</source>
        <translation>This will delete all your clipboard history and settings. This cannot be undone.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Erase All Data</source>
        <translation>Erase All Data</translation>
    </message>
    <message>
        <source>Choose Security Mode</source>
        <translation>Choose Security Mode</translation>
    </message>
    <message>
        <source>Select how you want to store your clipboard history.</source>
        <translation>Select how you want to store your clipboard history.</translation>
    </message>
    <message>
        <source>Encrypted</source>
        <translation>Encrypted</translation>
    </message>
    <message>
        <source>Protected with password. Best for sensitive data.</source>
        <translation>Protected with password. Best for sensitive data.</translation>
    </message>
    <message>
        <source>Follow System</source>
    </message>
    <message>
        <source>Search clips... (use @app, AND/OR, &quot;quotes&quot;)</source>
        <translation>Search clips... (use @app, AND/OR, &quot;quotes&quot;)</translation>
    </message>
    <message>
        <source>Search clips... (plain mode)</source>
        <translation>Search clips... (plain mode)</translation>
    </message>
    <message>
        <source>Rich</source>
        <translation>Rich</translation>
    </message>
    <message>
        <source>Plain</source>
        <translation>Plain</translation>
    </message>
    <message>
        <source>Fast access without a password.
Data stored as plain text.</source>
        <translation>Fast access without a password.
Data stored as plain text.</translation>
    </message>
    <message>
        <source>You can switch modes later. Data will be migrated automatically.</source>
        <translation>You can switch modes later. Data will be migrated automatically.</translation>
    </message>
    <message>
        <source>Finish import or export before switching modes.</source>
        <translation>Finish import or export before switching modes.</translation>
    </message>
    <message>
        <source>Unlock before switching modes.</source>
        <translation>Unlock before switching modes.</translation>
    </message>
    <message>
        <source>Finish import or export before resetting.</source>
        <translation>Finish import or export before resetting.</translation>
    </message>
    <message>
        <source>Failed to prepare migration: </source>
        <translation>Failed to prepare migration: </translation>
    </message>
    <message>
        <source>Failed to mark clip sensitive: %@</source>
        <translation>Failed to mark clip sensitive: %@</translation>
    </message>
    <message>
        <source>Failed to update sensitive flag: %@</source>
        <translation>Failed to update sensitive flag: %@</translation>
    </message>
    <message>
        <source>Authentication is not available on this device.</source>
        <translation>Authentication is not available on this device.</translation>
    </message>
    <message>
        <source>Unlock sensitive clipboard content</source>
        <translation>Unlock sensitive clipboard content</translation>
    </message>
    <message>
        <source>Migrating to Encrypted Mode</source>
        <translation>Migrating to Encrypted Mode</translation>
    </message>
    <message>
        <source>Migrating to Plain Mode</source>
        <translation>Migrating to Plain Mode</translation>
    </message>
    <message>
        <source>Starting import...</source>
        <translation>Starting import...</translation>
    </message>
    <message>
        <source>Authentication Required</source>
        <translation>Authentication Required</translation>
    </message>
    <message>
        <source>Login password</source>
        <translation>Login password</translation>
    </message>
    <message>
        <source>No matching apps</source>
        <translation>No matching apps</translation>
    </message>
    <message>
        <source>All</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Images</source>
        <translation>Images</translation>
    </message>
    <message>
        <source>Collapse</source>
        <translation>Collapse</translation>
    </message>
    <message>
        <source>Show delete actions</source>
        <translation>Show delete actions</translation>
    </message>
    <message>
        <source>Hide delete actions</source>
        <translation>Hide delete actions</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Get Started</source>
        <translation>Get Started</translation>
    </message>
    <message>
        <source>Incorrect password. Try again.</source>
        <translation>Incorrect password. Try again.</translation>
    </message>
    <message>
        <source>Authentication was cancelled.</source>
        <translation>Authentication was cancelled.</translation>
    </message>
    <message>
        <source>This shortcut is reserved. Try another.</source>
        <translation>This shortcut is reserved. Try another.</translation>
    </message>
    <message>
        <source>This shortcut appears to be in use by another app. Try a different combination.</source>
        <translation>This shortcut appears to be in use by another app. Try a different combination.</translation>
    </message>
    <message>
        <source>Accessibility Permission Required</source>
        <translation>Accessibility Permission Required</translation>
    </message>
    <message>
        <source>Kavra Clipboard needs accessibility permissions to enable keyboard navigation in the sidebar without stealing focus from your current application.</source>
        <translation>Kavra Clipboard needs accessibility permissions to enable keyboard navigation in the sidebar without stealing focus from your current application.</translation>
    </message>
    <message>
        <source>Without this permission, typing and arrow keys may not work correctly in the sidebar.</source>
        <translation>Without this permission, typing and arrow keys may not work correctly in the sidebar.</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>Failed to store clip: %@</source>
        <translation>Failed to store clip: %@</translation>
    </message>
    <message>
        <source>The history file is damaged. Nothing more is saved until Kavra is quit and opened again.</source>
        <translation>The history file is damaged. Nothing more is saved until Kavra is quit and opened again.</translation>
    </message>
    <message>
        <source>The disk is full.</source>
        <translation>The disk is full.</translation>
    </message>
    <message>
        <source>The history file could not be read or written.</source>
        <translation>The history file could not be read or written.</translation>
    </message>
    <message>
        <source>Kavra may not write to the history file.</source>
        <translation>Kavra may not write to the history file.</translation>
    </message>
    <message>
        <source>The history file is in use by another program.</source>
        <translation>The history file is in use by another program.</translation>
    </message>
    <message>
        <source>The history file could not be opened.</source>
        <translation>The history file could not be opened.</translation>
    </message>
    <message>
        <source>It was stopped when Kavra quit.</source>
        <translation>It was stopped when Kavra quit.</translation>
    </message>
    <message>
        <source>The clip is no longer in the history.</source>
        <translation>The clip is no longer in the history.</translation>
    </message>
    <message>
        <source>The history file was made by a newer version of Kavra.</source>
        <translation>The history file was made by a newer version of Kavra.</translation>
    </message>
    <message>
        <source>The history file is a symbolic link, which Kavra does not open.</source>
        <translation>The history file is a symbolic link, which Kavra does not open.</translation>
    </message>
    <message>
        <source>The history could not be read or saved.</source>
        <translation>The history could not be read or saved.</translation>
    </message>
    <message>
        <source>Kavra may not write to its history folder.</source>
        <translation>Kavra may not write to its history folder.</translation>
    </message>
    <message>
        <source>A file of the history could not be read or written.</source>
        <translation>A file of the history could not be read or written.</translation>
    </message>
    <message>
        <source>There was not enough memory.</source>
        <translation>There was not enough memory.</translation>
    </message>
    <message>
        <source>Copies are not being saved: %@</source>
        <translation>Copies are not being saved: %@</translation>
    </message>
    <message>
        <source>View Clipboard Content</source>
        <translation>View Clipboard Content</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Finish encryption setup in the popup window.</source>
        <translation>Finish encryption setup in the popup window.</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>Debug</translation>
    </message>
    <message>
        <source>Reveal Database</source>
        <translation>Reveal Database</translation>
    </message>
    <message>
        <source>Delete Actions</source>
        <translation>Delete Actions</translation>
    </message>
    <message>
        <source>Onboarding</source>
        <translation>Onboarding</translation>
    </message>
    <message>
        <source>Reopen onboarding</source>
        <translation>Reopen onboarding</translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation>Open Settings</translation>
    </message>
    <message>
        <source>No Clips</source>
        <translation>No Clips</translation>
    </message>
    <message>
        <source>Copy something to get started.</source>
        <translation>Copy something to get started.</translation>
    </message>
    <message>
        <source>No text clips</source>
        <translation>No text clips</translation>
    </message>
    <message>
        <source>Try another filter.</source>
        <translation>Try another filter.</translation>
    </message>
    <message>
        <source>No images</source>
        <translation>No images</translation>
    </message>
    <message>
        <source>No results for &quot;%@&quot;</source>
        <translation>No results for &quot;%@&quot;</translation>
    </message>
    <message>
        <source>Add to Paste Queue</source>
        <translation>Add to Paste Queue</translation>
    </message>
    <message>
        <source>Back to results</source>
        <translation>Back to results</translation>
    </message>
    <message>
        <source>Copy Clip</source>
        <translation>Copy Clip</translation>
    </message>
    <message>
        <source>Delete Clip</source>
        <translation>Delete Clip</translation>
    </message>
    <message>
        <source>Duplicate Count</source>
        <translation>Duplicate Count</translation>
    </message>
    <message>
        <source>OCR</source>
        <translation>OCR</translation>
    </message>
    <message>
        <source>Reveal in file manager</source>
        <translation>Reveal in file manager</translation>
    </message>
    <message>
        <source>Searching more...</source>
        <translation>Searching more...</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>Searching...</translation>
    </message>
    <message>
        <source>Sensitive Clip</source>
        <translation>Sensitive Clip</translation>
    </message>
    <message>
        <source>Sensitive content hidden. Unlock to view.</source>
        <translation>Sensitive content hidden. Unlock to view.</translation>
    </message>
    <message>
        <source>Show history around this clip</source>
        <translation>Show history around this clip</translation>
    </message>
    <message>
        <source>Showing history around a clip</source>
        <translation>Showing history around a clip</translation>
    </message>
    <message>
        <source>Type at least 3 characters to search.</source>
        <translation>Type at least 3 characters to search.</translation>
    </message>
    <message>
        <source>Untitled File</source>
        <translation>Untitled File</translation>
    </message>
    <message>
        <source>Use @app or type at least 3 characters to search.</source>
        <translation>Use @app or type at least 3 characters to search.</translation>
    </message>
    <message>
        <source>Preview Clip</source>
        <translation>Preview Clip</translation>
    </message>
    <message>
        <source>Could not register this shortcut (%@).</source>
        <translation>Could not register this shortcut (%@).</translation>
    </message>
    <message>
        <source>Automatic paste is unavailable. Your clipboard is ready to paste with Ctrl+V.</source>
        <translation>Automatic paste is unavailable. Your clipboard is ready to paste with Ctrl+V.</translation>
    </message>
    <message>
        <source>Delete failed: %@</source>
        <translation>Delete failed: %@</translation>
    </message>
    <message>
        <source>Could not load clips: %@</source>
        <translation>Could not load clips: %@</translation>
    </message>
    <message>
        <source>Could not load clips</source>
        <translation>Could not load clips</translation>
    </message>
    <message>
        <source>This queued clip is no longer in history. Remove it to continue.</source>
        <translation>This queued clip is no longer in history. Remove it to continue.</translation>
    </message>
    <message>
        <source>Nothing to paste for this item.</source>
        <translation>Nothing to paste for this item.</translation>
    </message>
    <message>
        <source>Could not focus the destination app. Your clipboard is ready to paste with Ctrl+V.</source>
        <translation>Could not focus the destination app. Your clipboard is ready to paste with Ctrl+V.</translation>
    </message>
    <message>
        <source>Clipboard changed before paste. Please try again.</source>
        <translation>Clipboard changed before paste. Please try again.</translation>
    </message>
    <message>
        <source>Could not prepare clipboard content in time.</source>
        <translation>Could not prepare clipboard content in time.</translation>
    </message>
    <message>
        <source>Sensitive content</source>
        <translation>Sensitive content</translation>
    </message>
    <message>
        <source>Paste Queue</source>
        <translation>Paste Queue</translation>
    </message>
    <message>
        <source>Collecting new copies</source>
        <translation>Collecting new copies</translation>
    </message>
    <message>
        <source>Paste Next</source>
        <translation>Paste Next</translation>
    </message>
    <message>
        <source>Copy Next</source>
        <translation>Copy Next</translation>
    </message>
    <message>
        <source>Paste next queued clip (Ctrl+↩)</source>
        <translation>Paste next queued clip (Ctrl+↩)</translation>
    </message>
    <message>
        <source>Copy next clip, then press Ctrl+V in your destination app.</source>
        <translation>Copy next clip, then press Ctrl+V in your destination app.</translation>
    </message>
    <message>
        <source>Next:</source>
        <translation>Next:</translation>
    </message>
    <message>
        <source>Queue complete</source>
        <translation>Queue complete</translation>
    </message>
    <message>
        <source>Paste several clips one at a time.</source>
        <translation>Paste several clips one at a time.</translation>
    </message>
    <message>
        <source>Collect New Copies</source>
        <translation>Collect New Copies</translation>
    </message>
    <message>
        <source>Turn on collection, copy your clips, then paste them in the same order. Or add clips from history using +.</source>
        <translation>Turn on collection, copy your clips, then paste them in the same order. Or add clips from history using +.</translation>
    </message>
    <message>
        <source>Add Recent Copies</source>
        <translation>Add Recent Copies</translation>
    </message>
    <message>
        <source>Last %@ copies (oldest first)</source>
        <translation>Last %@ copies (oldest first)</translation>
    </message>
    <message>
        <source>Add Selected (%@)</source>
        <translation>Add Selected (%@)</translation>
    </message>
    <message>
        <source>Reverse Order</source>
        <translation>Reverse Order</translation>
    </message>
    <message>
        <source>Clear Queue</source>
        <translation>Clear Queue</translation>
    </message>
    <message>
        <source>Move earlier</source>
        <translation>Move earlier</translation>
    </message>
    <message>
        <source>Move later</source>
        <translation>Move later</translation>
    </message>
    <message>
        <source>Remove from queue</source>
        <translation>Remove from queue</translation>
    </message>
    <message>
        <source>Open the sidebar and press Ctrl+↩ to paste the next clip. The queue stays ready between pastes.</source>
        <translation>Open the sidebar and press Ctrl+↩ to paste the next clip. The queue stays ready between pastes.</translation>
    </message>
    <message>
        <source>Copy Next advances the queue. Paste with Ctrl+V in your destination, or use Paste Next in the sidebar.</source>
        <translation>Copy Next advances the queue. Paste with Ctrl+V in your destination, or use Paste Next in the sidebar.</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Shortcut: %@</source>
        <translation>Shortcut: %@</translation>
    </message>
    <message>
        <source>Pin sidebar (disable auto-hide)</source>
        <translation>Pin sidebar (disable auto-hide)</translation>
    </message>
    <message>
        <source>Unpin sidebar (enable auto-hide)</source>
        <translation>Unpin sidebar (enable auto-hide)</translation>
    </message>
    <message>
        <source>Drag</source>
        <translation>Drag</translation>
    </message>
    <message>
        <source>Drag to reposition sidebar</source>
        <translation>Drag to reposition sidebar</translation>
    </message>
    <message>
        <source>Session Locked</source>
        <translation>Session Locked</translation>
    </message>
    <message>
        <source>Kavra Locked</source>
        <translation>Kavra Locked</translation>
    </message>
    <message>
        <source>Please setup your vault in the main window.</source>
        <translation>Please setup your vault in the main window.</translation>
    </message>
    <message>
        <source>Use biometric unlock or enter password to continue.</source>
        <translation>Use biometric unlock or enter password to continue.</translation>
    </message>
    <message>
        <source>Use biometric unlock</source>
        <translation>Use biometric unlock</translation>
    </message>
    <message>
        <source>Migration in Progress</source>
        <translation>Migration in Progress</translation>
    </message>
    <message>
        <source>Clipboard history is temporarily unavailable while migration runs in the popup window.</source>
        <translation>Clipboard history is temporarily unavailable while migration runs in the popup window.</translation>
    </message>
    <message>
        <source>Bring Popup to Front</source>
        <translation>Bring Popup to Front</translation>
    </message>
    <message>
        <source>Try a different search.</source>
        <translation>Try a different search.</translation>
    </message>
    <message>
        <source>No clips yet</source>
        <translation>No clips yet</translation>
    </message>
    <message>
        <source>selected</source>
        <translation>selected</translation>
    </message>
    <message>
        <source>unselected</source>
        <translation>unselected</translation>
    </message>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>Privacy</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>Keyboard</translation>
    </message>
    <message>
        <source>Sidebar</source>
        <translation>Sidebar</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>Appearance</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>Theme</translation>
    </message>
    <message>
        <source>Choose your preferred appearance.</source>
        <translation>Choose your preferred appearance.</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Override app display language.</source>
        <translation>Override app display language.</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>Sound on Copy</source>
        <translation>Sound on Copy</translation>
    </message>
    <message>
        <source>Audible feedback on capture.</source>
        <translation>Audible feedback on capture.</translation>
    </message>
    <message>
        <source>Sound Effect</source>
        <translation>Sound Effect</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>System</source>
        <translation>System</translation>
    </message>
    <message>
        <source>Start Kavra at login</source>
        <translation>Start Kavra at login</translation>
    </message>
    <message>
        <source>Kavra will open automatically when you sign in.</source>
        <translation>Kavra will open automatically when you sign in.</translation>
    </message>
    <message>
        <source>Open Kavra automatically when you sign in.</source>
        <translation>Open Kavra automatically when you sign in.</translation>
    </message>
    <message>
        <source>Approval is required in your desktop's startup settings.</source>
        <translation>Approval is required in your desktop's startup settings.</translation>
    </message>
    <message>
        <source>Launch at login is unavailable on this computer.</source>
        <translation>Launch at login is unavailable on this computer.</translation>
    </message>
    <message>
        <source>Your desktop requires approval before Kavra can start at login.</source>
        <translation>Your desktop requires approval before Kavra can start at login.</translation>
    </message>
    <message>
        <source>Open Autostart Folder</source>
        <translation>Open Autostart Folder</translation>
    </message>
    <message>
        <source>Show system tray icon</source>
        <translation>Show system tray icon</translation>
    </message>
    <message>
        <source>Keep quick access available when the main window is closed.</source>
        <translation>Keep quick access available when the main window is closed.</translation>
    </message>
    <message>
        <source>Hide taskbar icon</source>
        <translation>Hide taskbar icon</translation>
    </message>
    <message>
        <source>Run primarily from the system tray.</source>
        <translation>Run primarily from the system tray.</translation>
    </message>
    <message>
        <source>Requires the system tray icon so Quit and Settings stay reachable.</source>
        <translation>Requires the system tray icon so Quit and Settings stay reachable.</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Updates</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Automatic Updates</source>
        <translation>Automatic Updates</translation>
    </message>
    <message>
        <source>Periodically check for new versions.</source>
        <translation>Periodically check for new versions.</translation>
    </message>
    <message>
        <source>Manual Update Check</source>
        <translation>Manual Update Check</translation>
    </message>
    <message>
        <source>Check for updates now.</source>
        <translation>Check for updates now.</translation>
    </message>
    <message>
        <source>What's New</source>
        <translation>What's New</translation>
    </message>
    <message>
        <source>Security Mode</source>
        <translation>Security Mode</translation>
    </message>
    <message>
        <source>Current: %@</source>
        <translation>Current: %@</translation>
    </message>
    <message>
        <source>Switch to %@</source>
        <translation>Switch to %@</translation>
    </message>
    <message>
        <source>Switching modes migrates your clips into the selected mode.</source>
        <translation>Switching modes migrates your clips into the selected mode.</translation>
    </message>
    <message>
        <source>Unlock and finish any migration before changing modes.</source>
        <translation>Unlock and finish any migration before changing modes.</translation>
    </message>
    <message>
        <source>Auto-Lock</source>
        <translation>Auto-Lock</translation>
    </message>
    <message>
        <source>Require your password after inactivity.</source>
        <translation>Require your password after inactivity.</translation>
    </message>
    <message>
        <source>Lock After</source>
        <translation>Lock After</translation>
    </message>
    <message>
        <source>Minutes of inactivity before requiring re-authentication.</source>
        <translation>Minutes of inactivity before requiring re-authentication.</translation>
    </message>
    <message>
        <source>1 min</source>
        <translation>1 min</translation>
    </message>
    <message>
        <source>2 min</source>
        <translation>2 min</translation>
    </message>
    <message>
        <source>5 min</source>
        <translation>5 min</translation>
    </message>
    <message>
        <source>10 min</source>
        <translation>10 min</translation>
    </message>
    <message>
        <source>15 min</source>
        <translation>15 min</translation>
    </message>
    <message>
        <source>30 min</source>
        <translation>30 min</translation>
    </message>
    <message>
        <source>Sensitive Data</source>
        <translation>Sensitive Data</translation>
    </message>
    <message>
        <source>Mask or skip sensitive text on capture.</source>
        <translation>Mask or skip sensitive text on capture.</translation>
    </message>
    <message>
        <source>Sensitive Clipboard Marker</source>
        <translation>Sensitive Clipboard Marker</translation>
    </message>
    <message>
        <source>When an app marks clipboard content as sensitive, keep it or ignore it.</source>
        <translation>When an app marks clipboard content as sensitive, keep it or ignore it.</translation>
    </message>
    <message>
        <source>Lock Sensitive Content</source>
        <translation>Lock Sensitive Content</translation>
    </message>
    <message>
        <source>Require your password before sensitive clips can be viewed or copied.</source>
        <translation>Require your password before sensitive clips can be viewed or copied.</translation>
    </message>
    <message>
        <source>Sensitive Content Access</source>
        <translation>Sensitive Content Access</translation>
    </message>
    <message>
        <source>Sensitive clips are currently unlocked.</source>
        <translation>Sensitive clips are currently unlocked.</translation>
    </message>
    <message>
        <source>Sensitive clips are locked.</source>
        <translation>Sensitive clips are locked.</translation>
    </message>
    <message>
        <source>Lock Now</source>
        <translation>Lock Now</translation>
    </message>
    <message>
        <source>Unlock Now</source>
        <translation>Unlock Now</translation>
    </message>
    <message>
        <source>Per-App Capture Rules</source>
        <translation>Per-App Capture Rules</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Add from Recent Apps</source>
        <translation>Add from Recent Apps</translation>
    </message>
    <message>
        <source>App ID (e.g. org.gnome.TextEditor)</source>
        <translation>App ID (e.g. org.gnome.TextEditor)</translation>
    </message>
    <message>
        <source>App Name (optional)</source>
        <translation>App Name (optional)</translation>
    </message>
    <message>
        <source>Update Rule</source>
        <translation>Update Rule</translation>
    </message>
    <message>
        <source>Add Rule</source>
        <translation>Add Rule</translation>
    </message>
    <message>
        <source>No app rules configured.</source>
        <translation>No app rules configured.</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>History Retention</source>
        <translation>History Retention</translation>
    </message>
    <message>
        <source>Keep clipboard history for a rolling time window.</source>
        <translation>Keep clipboard history for a rolling time window.</translation>
    </message>
    <message>
        <source>Switch Security Mode?</source>
        <translation>Switch Security Mode?</translation>
    </message>
    <message>
        <source>Are you sure you want to switch to %@ mode? Your clips will be migrated.</source>
        <translation>Are you sure you want to switch to %@ mode? Your clips will be migrated.</translation>
    </message>
    <message>
        <source>Reduce Retention?</source>
        <translation>Reduce Retention?</translation>
    </message>
    <message>
        <source>Changing retention to %@ will remove older clipboard history during scheduled cleanup.</source>
        <translation>Changing retention to %@ will remove older clipboard history during scheduled cleanup.</translation>
    </message>
    <message>
        <source>Reduce Retention</source>
        <translation>Reduce Retention</translation>
    </message>
    <message>
        <source>Close Preview</source>
        <translation>Close Preview</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation>Copy to clipboard</translation>
    </message>
    <message>
        <source>Unlock sensitive content</source>
        <translation>Unlock sensitive content</translation>
    </message>
    <message>
        <source>Activity</source>
        <translation>Activity</translation>
    </message>
    <message>
        <source>Loading activity...</source>
        <translation>Loading activity...</translation>
    </message>
    <message>
        <source>No activity yet</source>
        <translation>No activity yet</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>Pasted</source>
        <translation>Pasted</translation>
    </message>
    <message>
        <source>Unknown App</source>
        <translation>Unknown App</translation>
    </message>
    <message>
        <source>Show history around this occurrence</source>
        <translation>Show history around this occurrence</translation>
    </message>
    <message>
        <source>Loading types...</source>
        <translation>Loading types...</translation>
    </message>
    <message>
        <source>No additional types stored</source>
        <translation>No additional types stored</translation>
    </message>
    <message>
        <source>Rich types are captured for new clipboard entries.</source>
        <translation>Rich types are captured for new clipboard entries.</translation>
    </message>
    <message>
        <source>Item %@</source>
        <translation>Item %@</translation>
    </message>
    <message>
        <source>expanded</source>
        <translation>expanded</translation>
    </message>
    <message>
        <source>collapsed</source>
        <translation>collapsed</translation>
    </message>
    <message>
        <source>Find…</source>
        <translation>Find…</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>Clear search</translation>
    </message>
    <message>
        <source>Previous match</source>
        <translation>Previous match</translation>
    </message>
    <message>
        <source>Next match</source>
        <translation>Next match</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Disable Word Wrap</source>
        <translation>Disable Word Wrap</translation>
    </message>
    <message>
        <source>Enable Word Wrap</source>
        <translation>Enable Word Wrap</translation>
    </message>
    <message>
        <source>Word Wrap On</source>
        <translation>Word Wrap On</translation>
    </message>
    <message>
        <source>Word Wrap Off</source>
        <translation>Word Wrap Off</translation>
    </message>
    <message>
        <source>Auto (%@)</source>
        <translation>Auto (%@)</translation>
    </message>
    <message>
        <source>Format Failed</source>
        <translation>Format Failed</translation>
    </message>
    <message>
        <source>No Preview</source>
        <translation>No Preview</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message numerus="yes">
        <source>Imported %n clips. Skipped %@ already existing.</source>
        <translation>
            <numerusform>Imported %n clip. Skipped %@ already existing.</numerusform>
            <numerusform>Imported %n clips. Skipped %@ already existing.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Exported %n clips.</source>
        <translation>
            <numerusform>Exported %n clip.</numerusform>
            <numerusform>Exported %n clips.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Exported %n clips; %@</source>
        <translation>
            <numerusform>Exported %n clip; %@</numerusform>
            <numerusform>Exported %n clips; %@</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n could not be read and were left out.</source>
        <translation>
            <numerusform>%n could not be read and was left out.</numerusform>
            <numerusform>%n could not be read and were left out.</numerusform>
        </translation>
    </message>
    <message>
        <source>Clipboard data is temporarily hidden while migration completes in the popup window.</source>
        <translation>Clipboard data is temporarily hidden while migration completes in the popup window.</translation>
    </message>
    <message numerus="yes">
        <source>Importing %n clips...</source>
        <translation>
            <numerusform>Importing %n clip...</numerusform>
            <numerusform>Importing %n clips...</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Imported %@/%n clips</source>
        <translation>
            <numerusform>Imported %@/%n clip</numerusform>
            <numerusform>Imported %@/%n clips</numerusform>
        </translation>
    </message>
    <message>
        <source>Migration complete. Source store removed.</source>
        <translation>Migration complete. Source store removed.</translation>
    </message>
    <message>
        <source>No clips to migrate.</source>
        <translation>No clips to migrate.</translation>
    </message>
    <message>
        <source>Preparing streamed migration. Creating destination...</source>
        <translation>Preparing streamed migration. Creating destination...</translation>
    </message>
    <message>
        <source>Preparing streamed migration. Waiting for unlock...</source>
        <translation>Preparing streamed migration. Waiting for unlock...</translation>
    </message>
    <message>
        <source>Some data could not be erased: </source>
        <translation>Some data could not be erased: </translation>
    </message>
    <message>
        <source>Migration complete, but the old storage folder could not be removed: </source>
        <translation>Migration complete, but the old storage folder could not be removed: </translation>
    </message>
    <message>
        <source>This clip is no longer in history.</source>
        <translation>This clip is no longer in history.</translation>
    </message>
    <message>
        <source>Loading image...</source>
        <translation>Loading image...</translation>
    </message>
    <message>
        <source>Extracted Text (OCR)</source>
        <translation>Extracted Text (OCR)</translation>
    </message>
    <message>
        <source>Recognized from this image. Accuracy may vary.</source>
        <translation>Recognized from this image. Accuracy may vary.</translation>
    </message>
    <message>
        <source>%@ files</source>
        <translation>%@ files</translation>
    </message>
    <message>
        <source>View in file manager</source>
        <translation>View in file manager</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>File not available.</source>
        <translation>File not available.</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Set an Encryption Password</source>
        <translation>Set an Encryption Password</translation>
    </message>
    <message>
        <source>Create a password to encrypt %@.</source>
        <translation>Create a password to encrypt %@.</translation>
    </message>
    <message numerus="yes">
        <source>%n clips</source>
        <translation>
            <numerusform>%n clip</numerusform>
            <numerusform>%n clips</numerusform>
        </translation>
    </message>
    <message>
        <source>your clipboard history</source>
        <translation>your clipboard history</translation>
    </message>
    <message>
        <source>Passwords must match.</source>
        <translation>Passwords must match.</translation>
    </message>
    <message>
        <source>Cancel Migration</source>
        <translation>Cancel Migration</translation>
    </message>
    <message>
        <source>Go Back</source>
        <translation>Go Back</translation>
    </message>
    <message>
        <source>Create &amp; Encrypt</source>
        <translation>Create &amp; Encrypt</translation>
    </message>
    <message>
        <source>Working...</source>
        <translation>Working...</translation>
    </message>
    <message numerus="yes">
        <source>%@%% of %n clips</source>
        <translation>
            <numerusform>%@%% of %n clip</numerusform>
            <numerusform>%@%% of %n clips</numerusform>
        </translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Search clips...</source>
        <translation>Search clips...</translation>
    </message>
    <message>
        <source>Powerful Search</source>
        <translation>Powerful Search</translation>
    </message>
    <message>
        <source>Find anything you've copied</source>
        <translation>Find anything you've copied</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Welcome to Kavra</source>
        <translation>Welcome to Kavra</translation>
    </message>
    <message>
        <source>Accessibility Permission</source>
        <translation>Accessibility Permission</translation>
    </message>
    <message>
        <source>Instant Search</source>
        <translation>Instant Search</translation>
    </message>
    <message>
        <source>Type to search your entire clipboard history</source>
        <translation>Type to search your entire clipboard history</translation>
    </message>
    <message>
        <source>Exact Phrases</source>
        <translation>Exact Phrases</translation>
    </message>
    <message>
        <source>Use &quot;quotes&quot; for exact phrase matching</source>
        <translation>Use &quot;quotes&quot; for exact phrase matching</translation>
    </message>
    <message>
        <source>Context History</source>
        <translation>Context History</translation>
    </message>
    <message>
        <source>See what you copied before and after any clip</source>
        <translation>See what you copied before and after any clip</translation>
    </message>
    <message>
        <source>Quick Navigation</source>
        <translation>Quick Navigation</translation>
    </message>
    <message>
        <source>Navigate your history with ease</source>
        <translation>Navigate your history with ease</translation>
    </message>
    <message>
        <source>Move selection</source>
        <translation>Move selection</translation>
    </message>
    <message>
        <source>Paste clip</source>
        <translation>Paste clip</translation>
    </message>
    <message>
        <source>Multi-Select</source>
        <translation>Multi-Select</translation>
    </message>
    <message>
        <source>Select and paste multiple items at once</source>
        <translation>Select and paste multiple items at once</translation>
    </message>
    <message>
        <source>Shift + Arrow</source>
        <translation>Shift + Arrow</translation>
    </message>
    <message>
        <source>Extend selection range up or down</source>
        <translation>Extend selection range up or down</translation>
    </message>
    <message>
        <source>Ctrl + Arrow</source>
        <translation>Ctrl + Arrow</translation>
    </message>
    <message>
        <source>Move cursor without changing selection</source>
        <translation>Move cursor without changing selection</translation>
    </message>
    <message>
        <source>Shift + Click</source>
        <translation>Shift + Click</translation>
    </message>
    <message>
        <source>Select a range of items</source>
        <translation>Select a range of items</translation>
    </message>
    <message>
        <source>Ctrl + Click</source>
        <translation>Ctrl + Click</translation>
    </message>
    <message>
        <source>Toggle individual item selection</source>
        <translation>Toggle individual item selection</translation>
    </message>
    <message>
        <source>Enter to Paste</source>
        <translation>Enter to Paste</translation>
    </message>
    <message>
        <source>Selected items are combined with newlines</source>
        <translation>Selected items are combined with newlines</translation>
    </message>
    <message>
        <source>Sound Feedback</source>
        <translation>Sound Feedback</translation>
    </message>
    <message>
        <source>Shortcuts</source>
        <translation>Shortcuts</translation>
    </message>
    <message>
        <source>Global Shortcut</source>
        <translation>Global Shortcut</translation>
    </message>
    <message>
        <source>Sidebar Behavior</source>
        <translation>Sidebar Behavior</translation>
    </message>
    <message>
        <source>Your clipboard, organized.</source>
        <translation>Your clipboard, organized.</translation>
    </message>
    <message>
        <source>Choose your language</source>
        <translation>Choose your language</translation>
    </message>
    <message>
        <source>Some apps mark copied content as sensitive. Choose whether to keep or ignore those clips.</source>
        <translation>Some apps mark copied content as sensitive. Choose whether to keep or ignore those clips.</translation>
    </message>
    <message>
        <source>Save marked sensitive clips.</source>
        <translation>Save marked sensitive clips.</translation>
    </message>
    <message>
        <source>Skip marked sensitive clips.</source>
        <translation>Skip marked sensitive clips.</translation>
    </message>
    <message>
        <source>Kavra needs accessibility permission to use global keyboard shortcuts.</source>
        <translation>Kavra needs accessibility permission to use global keyboard shortcuts.</translation>
    </message>
    <message>
        <source>Check Again</source>
        <translation>Check Again</translation>
    </message>
    <message>
        <source>Skip for Now</source>
        <translation>Skip for Now</translation>
    </message>
    <message>
        <source>Manual Setup</source>
        <translation>Manual Setup</translation>
    </message>
    <message>
        <source>Log out and choose an X11 (Xorg) desktop at the login screen</source>
        <translation>Log out and choose an X11 (Xorg) desktop at the login screen</translation>
    </message>
    <message>
        <source>Make sure the X server offers the XTEST extension (it is on by default)</source>
        <translation>Make sure the X server offers the XTEST extension (it is on by default)</translation>
    </message>
    <message>
        <source>Start Kavra Clipboard Manager again</source>
        <translation>Start Kavra Clipboard Manager again</translation>
    </message>
    <message>
        <source>Return here and click 'Check Again'</source>
        <translation>Return here and click 'Check Again'</translation>
    </message>
    <message>
        <source>When your desktop asks, allow Kavra Clipboard Manager to control the keyboard</source>
        <translation>When your desktop asks, allow Kavra Clipboard Manager to control the keyboard</translation>
    </message>
    <message>
        <source>If you dismissed the request, click 'Check Again' to be asked again</source>
        <translation>If you dismissed the request, click 'Check Again' to be asked again</translation>
    </message>
    <message>
        <source>Without it, paste the chosen clip yourself with Ctrl+V</source>
        <translation>Without it, paste the chosen clip yourself with Ctrl+V</translation>
    </message>
    <message>
        <source>Paste at the cursor is unavailable on this desktop</source>
        <translation>Paste at the cursor is unavailable on this desktop</translation>
    </message>
    <message>
        <source>Clips you choose in the sidebar stay on the clipboard</source>
        <translation>Clips you choose in the sidebar stay on the clipboard</translation>
    </message>
    <message>
        <source>Paste them into your app with Ctrl+V</source>
        <translation>Paste them into your app with Ctrl+V</translation>
    </message>
    <message>
        <source>Permission granted!</source>
        <translation>Permission granted!</translation>
    </message>
    <message>
        <source>Choose a sound to play when copying</source>
        <translation>Choose a sound to play when copying</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Toggle the sidebar from anywhere.</source>
        <translation>Toggle the sidebar from anywhere.</translation>
    </message>
    <message>
        <source>Press keys...</source>
        <translation>Press keys...</translation>
    </message>
    <message>
        <source>Sidebar Layout</source>
        <translation>Sidebar Layout</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>Edge Padding</source>
        <translation>Edge Padding</translation>
    </message>
    <message>
        <source>Access Kavra from anywhere</source>
        <translation>Access Kavra from anywhere</translation>
    </message>
    <message>
        <source>Your current shortcut:</source>
        <translation>Your current shortcut:</translation>
    </message>
    <message>
        <source>Change Shortcut</source>
        <translation>Change Shortcut</translation>
    </message>
    <message>
        <source>Use Default</source>
        <translation>Use Default</translation>
    </message>
    <message>
        <source>Tip: Use a combination like Ctrl+Alt+V or Ctrl+Super+C</source>
        <translation>Tip: Use a combination like Ctrl+Alt+V or Ctrl+Super+C</translation>
    </message>
    <message>
        <source>Recording cancelled.</source>
        <translation>Recording cancelled.</translation>
    </message>
    <message>
        <source>Press a key combination...</source>
        <translation>Press a key combination...</translation>
    </message>
    <message>
        <source>Please add a modifier like Ctrl, Alt, or Super</source>
        <translation>Please add a modifier like Ctrl, Alt, or Super</translation>
    </message>
    <message>
        <source>Press a combination...</source>
        <translation>Press a combination...</translation>
    </message>
    <message>
        <source>Add at least one modifier (Ctrl, Alt, Shift, Super)</source>
        <translation>Add at least one modifier (Ctrl, Alt, Shift, Super)</translation>
    </message>
    <message>
        <source>Shortcut set to %@</source>
        <translation>Shortcut set to %@</translation>
    </message>
    <message>
        <source>Could not set this shortcut.</source>
        <translation>Could not set this shortcut.</translation>
    </message>
    <message>
        <source>Reset to default</source>
        <translation>Reset to default</translation>
    </message>
    <message>
        <source>Choose how the sidebar behaves and where it appears</source>
        <translation>Choose how the sidebar behaves and where it appears</translation>
    </message>
    <message>
        <source>Tip: You can change this anytime in Settings</source>
        <translation>Tip: You can change this anytime in Settings</translation>
    </message>
    <message>
        <source>Behavior</source>
        <translation>Behavior</translation>
    </message>
    <message>
        <source>Auto Hide</source>
        <translation>Auto Hide</translation>
    </message>
    <message>
        <source>Sidebar hides when you click outside or switch apps</source>
        <translation>Sidebar hides when you click outside or switch apps</translation>
    </message>
    <message>
        <source>Manual Hide</source>
        <translation>Manual Hide</translation>
    </message>
    <message>
        <source>Sidebar stays open until you toggle it again</source>
        <translation>Sidebar stays open until you toggle it again</translation>
    </message>
    <message>
        <source>Hide sidebar when clicking outside or switching apps.</source>
        <translation>Hide sidebar when clicking outside or switching apps.</translation>
    </message>
    <message>
        <source>Sidebar Width</source>
        <translation>Sidebar Width</translation>
    </message>
    <message>
        <source>Adjust the overlay width.</source>
        <translation>Adjust the overlay width.</translation>
    </message>
    <message>
        <source>Sidebar Side</source>
        <translation>Sidebar Side</translation>
    </message>
    <message>
        <source>Choose the edge where the sidebar snaps.</source>
        <translation>Choose the edge where the sidebar snaps.</translation>
    </message>
    <message>
        <source>Distance from the selected screen edge.</source>
        <translation>Distance from the selected screen edge.</translation>
    </message>
    <message>
        <source>%@ px</source>
        <translation>%@ px</translation>
    </message>
    <message>
        <source>Visible max on this screen at current width: %@ px</source>
        <translation>Visible max on this screen at current width: %@ px</translation>
    </message>
    <message>
        <source>Reset Everything</source>
        <translation>Reset Everything</translation>
    </message>
    <message>
        <source>Clear all clips and settings.</source>
        <translation>Clear all clips and settings.</translation>
    </message>
    <message>
        <source>Export Settings</source>
        <translation>Export Settings</translation>
    </message>
    <message>
        <source>Save app preferences (password not included).</source>
        <translation>Save app preferences (password not included).</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Import Settings</source>
        <translation>Import Settings</translation>
    </message>
    <message>
        <source>Load app preferences from a settings export.</source>
        <translation>Load app preferences from a settings export.</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>Export History</source>
        <translation>Export History</translation>
    </message>
    <message>
        <source>Save your clipboard history to a file.</source>
        <translation>Save your clipboard history to a file.</translation>
    </message>
    <message>
        <source>Import History</source>
        <translation>Import History</translation>
    </message>
    <message>
        <source>Merge history from a previous export.</source>
        <translation>Merge history from a previous export.</translation>
    </message>
    <message>
        <source>This will remove all clips and settings for both plain and encrypted modes.</source>
        <translation>This will remove all clips and settings for both plain and encrypted modes.</translation>
    </message>
    <message>
        <source>Erase all data</source>
        <translation>Erase all data</translation>
    </message>
    <message>
        <source>Import Clipboard History?</source>
        <translation>Import Clipboard History?</translation>
    </message>
    <message>
        <source>Imported clips will be merged into your current history.</source>
        <translation>Imported clips will be merged into your current history.</translation>
    </message>
    <message>
        <source>Export Mode</source>
        <translation>Export Mode</translation>
    </message>
    <message>
        <source>Choose export format.</source>
        <translation>Choose export format.</translation>
    </message>
    <message>
        <source>Export Encrypted (Default)</source>
        <translation>Export Encrypted (Default)</translation>
    </message>
    <message>
        <source>Export Plain</source>
        <translation>Export Plain</translation>
    </message>
    <message>
        <source>Clipboard Content</source>
        <translation>Clipboard Content</translation>
    </message>
    <message numerus="yes">
        <source>%n items</source>
        <translation>
            <numerusform>%n item</numerusform>
            <numerusform>%n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n types</source>
        <translation>
            <numerusform>%n type</numerusform>
            <numerusform>%n types</numerusform>
        </translation>
    </message>
    <message>
        <source>Change Count: %@</source>
        <translation>Change Count: %@</translation>
    </message>
    <message>
        <source>Clipboard is empty</source>
        <translation>Clipboard is empty</translation>
    </message>
    <message>
        <source>No data available for this type.</source>
        <translation>No data available for this type.</translation>
    </message>
    <message>
        <source>Not read in time: the copying app was too slow to send this type.</source>
        <translation>Not read in time: the copying app was too slow to send this type.</translation>
    </message>
    <message>
        <source>Not assigned yet</source>
        <translation>Not assigned yet</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Your desktop assigns this shortcut. Recording a new one asks it again.</source>
        <translation>Your desktop assigns this shortcut. Recording a new one asks it again.</translation>
    </message>
    <message>
        <source>KDE Plasma keeps the keys it assigned: change them in System Settings › Shortcuts.</source>
        <translation>KDE Plasma keeps the keys it assigned: change them in System Settings › Shortcuts.</translation>
    </message>
    <message>
        <source>In your desktop's keyboard settings, bind a shortcut to this command:</source>
        <translation>In your desktop's keyboard settings, bind a shortcut to this command:</translation>
    </message>
    <message>
        <source>In %@'s keyboard settings, bind a shortcut to this command:</source>
        <translation>In %@'s keyboard settings, bind a shortcut to this command:</translation>
    </message>
    <message>
        <source>%@ binds keys in its config file. Add this line to %@, then reload it with %@:</source>
        <translation>%@ binds keys in its config file. Add this line to %@, then reload it with %@:</translation>
    </message>
    <message>
        <source>Paste at the cursor is unavailable on this desktop. Press Ctrl+V to paste.</source>
        <translation>Paste at the cursor is unavailable on this desktop. Press Ctrl+V to paste.</translation>
    </message>
    <message>
        <source>The desktop did not allow the paste. The clip is on the clipboard: press Ctrl+V to paste it. The next paste will ask again.</source>
        <translation>The desktop did not allow the paste. The clip is on the clipboard: press Ctrl+V to paste it. The next paste will ask again.</translation>
    </message>
    <message>
        <source>In GNOME Settings, open Keyboard › View and Customize Shortcuts › Custom Shortcuts and add a shortcut on Ctrl+Alt+V (Super+V opens GNOME&apos;s notification list) with this command:</source>
        <translation>In GNOME Settings, open Keyboard › View and Customize Shortcuts › Custom Shortcuts and add a shortcut on Ctrl+Alt+V (Super+V opens GNOME&apos;s notification list) with this command:</translation>
    </message>
    <message>
        <source>In System Settings, open Shortcuts › Custom Shortcuts and add a global shortcut that runs this command:</source>
        <translation>In System Settings, open Shortcuts › Custom Shortcuts and add a global shortcut that runs this command:</translation>
    </message>
    <message>
        <source>a custom shortcut in GNOME Settings</source>
        <translation>a custom shortcut in GNOME Settings</translation>
    </message>
    <message>
        <source>a custom shortcut in System Settings</source>
        <translation>a custom shortcut in System Settings</translation>
    </message>
    <message>
        <source>a key bound in %@&apos;s settings</source>
        <translation>a key bound in %@&apos;s settings</translation>
    </message>
    <message>
        <source>a key bound in your desktop&apos;s settings</source>
        <translation>a key bound in your desktop&apos;s settings</translation>
    </message>
</context>
</TS>
