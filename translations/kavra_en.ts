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
        <source>Follow System</source>
        <extracomment>Language option to follow system settings</extracomment>
        <translation>Follow System</translation>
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
        <source>Encrypted</source>
        <translation>Encrypted</translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation>Unlock</translation>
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
</context>
</TS>
