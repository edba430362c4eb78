<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>EncryptionManager</name>
    <message>
        <source>Unlock your clipboard history</source>
        <comment>biometric unlock prompt</comment>
        <translation>解锁剪贴板历史记录</translation>
    </message>
</context>
<context>
    <name>Kavra</name>
    <message>
        <source>Record</source>
        <translation>记录</translation>
    </message>
    <message>
        <source>Mask</source>
        <translation>遮盖</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>跳过</translation>
    </message>
    <message>
        <source>Keep</source>
        <translation>保留</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>忽略</translation>
    </message>
    <message>
        <source>Treat as Sensitive</source>
        <translation>视为敏感内容</translation>
    </message>
    <message>
        <source>Unlimited</source>
        <translation>无限制</translation>
    </message>
    <message>
        <source>3 days</source>
        <translation>3 天</translation>
    </message>
    <message>
        <source>7 days</source>
        <translation>7 天</translation>
    </message>
    <message>
        <source>30 days</source>
        <translation>30 天</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>Plain Text</source>
        <translation>纯文本</translation>
    </message>
    <message>
        <source>Formatting isn’t available for %@.</source>
        <translation>%@ 不支持格式化。</translation>
    </message>
    <message>
        <source>This text isn’t valid UTF-8.</source>
        <translation>此文本不是有效的 UTF-8。</translation>
    </message>
    <message>
        <source>The formatted text would be too large to show.</source>
        <translation>格式化后的文本过大，无法显示。</translation>
    </message>
    <message>
        <source>Invalid JSON at line %@, column %@: %@.</source>
        <translation>JSON 无效（第 %@ 行，第 %@ 列）：%@。</translation>
    </message>
    <message>
        <source>Invalid XML at line %@, column %@: %@.</source>
        <translation>XML 无效（第 %@ 行，第 %@ 列）：%@。</translation>
    </message>
    <message>
        <source>unexpected end of text</source>
        <translation>文本意外结束</translation>
    </message>
    <message>
        <source>unexpected character</source>
        <translation>意外的字符</translation>
    </message>
    <message>
        <source>the top level must be an object or an array</source>
        <translation>顶层必须是对象或数组</translation>
    </message>
    <message>
        <source>unescaped control character in a string</source>
        <translation>字符串中有未转义的控制字符</translation>
    </message>
    <message>
        <source>invalid escape sequence</source>
        <translation>无效的转义序列</translation>
    </message>
    <message>
        <source>unpaired surrogate</source>
        <translation>未配对的代理项</translation>
    </message>
    <message>
        <source>invalid number</source>
        <translation>无效的数字</translation>
    </message>
    <message>
        <source>nested more than 512 levels deep</source>
        <translation>嵌套超过 512 层</translation>
    </message>
    <message>
        <source>its entities would expand it past the allowed size</source>
        <translation>其实体展开后会超过允许的大小</translation>
    </message>
    <message>
        <source>Could not update launch at login: %@</source>
        <translation>无法更新登录时启动：%@</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Kavra Clipboard Manager</source>
        <translation>Kavra 剪贴板管理器</translation>
    </message>
    <message>
        <source>Nothing to copy.</source>
        <translation>没有可拷贝的内容。</translation>
    </message>
    <message>
        <source>Clipboard changed while preparing this clip. Please try again.</source>
        <translation>准备此剪辑时剪贴板已更改。请重试。</translation>
    </message>
    <message>
        <source>Failed to mark clip sensitive: %@</source>
        <translation>无法将剪贴内容标记为敏感：%@</translation>
    </message>
    <message>
        <source>Failed to update sensitive flag: %@</source>
        <translation>无法更新敏感标记：%@</translation>
    </message>
    <message>
        <source>Authentication is not available on this device.</source>
        <translation>此设备上无法进行身份验证。</translation>
    </message>
    <message>
        <source>Unlock sensitive clipboard content</source>
        <translation>解锁敏感剪贴板内容</translation>
    </message>
    <message>
        <source>Migrating to Encrypted Mode</source>
        <translation>正在迁移到加密模式</translation>
    </message>
    <message>
        <source>Migrating to Plain Mode</source>
        <translation>正在迁移到普通模式</translation>
    </message>
    <message>
        <source>Starting import...</source>
        <translation>正在开始导入...</translation>
    </message>
</context>
</TS>
