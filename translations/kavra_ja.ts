<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>EncryptionManager</name>
    <message>
        <source>Unlock your clipboard history</source>
        <comment>biometric unlock prompt</comment>
        <translation>クリップボード履歴のロックを解除</translation>
    </message>
</context>
<context>
    <name>Kavra</name>
    <message>
        <source>Record</source>
        <translation>記録</translation>
    </message>
    <message>
        <source>Mask</source>
        <translation>マスク</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>スキップ</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>保持</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>無視</translation>
    </message>
    <message>
        <source>Treat as Sensitive</source>
        <translation>機密として扱う</translation>
    </message>
    <message>
        <source>Unlimited</source>
        <translation>無制限</translation>
    </message>
    <message>
        <source>3 days</source>
        <translation>3日間</translation>
    </message>
    <message>
        <source>7 days</source>
        <translation>7日間</translation>
    </message>
    <message>
        <source>30 days</source>
        <translation>30日間</translation>
    </message>
    <message>
        <source>Could not update launch at login: %@</source>
        <translation>ログイン時の起動を更新できませんでした: %@</translation>
    </message>
</context>
</TS>
