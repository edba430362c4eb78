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
        <source>Nothing to copy.</source>
        <translation>Nothing to copy.</translation>
    </message>
    <message>
        <source>Clipboard changed while preparing this clip. Please try again.</source>
        <translation>Clipboard changed while preparing this clip. Please try again.</translation>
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
</context>
</TS>
