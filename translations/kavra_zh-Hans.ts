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
        <source>Follow System</source>
        <extracomment>Language option to follow system settings</extracomment>
        <translation>跟随系统</translation>
    </message>
    <message>
        <source>Search clips... (use @app, AND/OR, &quot;quotes&quot;)</source>
        <translation>搜索剪贴... (可用 @app、AND/OR、&quot;引号&quot;)</translation>
    </message>
    <message>
        <source>Search clips... (plain mode)</source>
        <translation>搜索剪贴... (普通模式)</translation>
    </message>
    <message>
        <source>Rich</source>
        <translation>高级</translation>
    </message>
    <message>
        <source>Plain</source>
        <translation>普通</translation>
    </message>
    <message>
        <source>No matching apps</source>
        <translation>没有匹配的应用</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>文本</translation>
    </message>
    <message>
        <source>Images</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>Collapse</source>
        <translation>折叠</translation>
    </message>
    <message>
        <source>Show delete actions</source>
        <translation>显示删除操作</translation>
    </message>
    <message>
        <source>Hide delete actions</source>
        <translation>隐藏删除操作</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Get Started</source>
        <translation>开始使用</translation>
    </message>
    <message>
        <source>Encrypted</source>
        <translation>加密</translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation>解锁</translation>
    </message>
    <message>
        <source>View Clipboard Content</source>
        <translation>查看剪贴板内容</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>Finish encryption setup in the popup window.</source>
        <translation>请在弹出窗口中完成加密设置。</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>调试</translation>
    </message>
    <message>
        <source>Reveal Database</source>
        <translation>显示数据库</translation>
    </message>
    <message>
        <source>Delete Actions</source>
        <translation>删除操作</translation>
    </message>
    <message>
        <source>Onboarding</source>
        <translation>入门引导</translation>
    </message>
    <message>
        <source>Reopen onboarding</source>
        <translation>重新打开入门引导</translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation>打开设置</translation>
    </message>
    <message>
        <source>No Clips</source>
        <translation>没有剪贴</translation>
    </message>
    <message>
        <source>Copy something to get started.</source>
        <translation>复制点什么开始吧。</translation>
    </message>
    <message>
        <source>No text clips</source>
        <translation>没有文本剪贴</translation>
    </message>
    <message>
        <source>Try another filter.</source>
        <translation>试试其他筛选条件。</translation>
    </message>
    <message>
        <source>No images</source>
        <translation>没有图片</translation>
    </message>
    <message>
        <source>No results for &quot;%@&quot;</source>
        <translation>没有&quot;%@&quot;的结果</translation>
    </message>
    <message>
        <source>Add to Paste Queue</source>
        <translation>添加到粘贴队列</translation>
    </message>
    <message>
        <source>Back to results</source>
        <translation>返回结果</translation>
    </message>
    <message>
        <source>Copy Clip</source>
        <translation>复制剪贴</translation>
    </message>
    <message>
        <source>Delete Clip</source>
        <translation>删除剪贴</translation>
    </message>
    <message>
        <source>Duplicate Count</source>
        <translation>重复次数</translation>
    </message>
    <message>
        <source>OCR</source>
        <translation>OCR</translation>
    </message>
    <message>
        <source>Reveal in file manager</source>
        <translation>在文件管理器中显示</translation>
    </message>
    <message>
        <source>Searching more...</source>
        <translation>正在搜索更多...</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>正在搜索...</translation>
    </message>
    <message>
        <source>Sensitive Clip</source>
        <translation>敏感剪贴</translation>
    </message>
    <message>
        <source>Sensitive content hidden. Unlock to view.</source>
        <translation>敏感内容已隐藏。解锁后查看。</translation>
    </message>
    <message>
        <source>Show history around this clip</source>
        <translation>显示此剪贴前后的历史</translation>
    </message>
    <message>
        <source>Showing history around a clip</source>
        <translation>正在显示某个剪贴前后的历史</translation>
    </message>
    <message>
        <source>Type at least 3 characters to search.</source>
        <translation>请至少输入 3 个字符进行搜索。</translation>
    </message>
    <message>
        <source>Untitled File</source>
        <translation>未命名文件</translation>
    </message>
    <message>
        <source>Use @app or type at least 3 characters to search.</source>
        <translation>使用 @app 或至少输入 3 个字符进行搜索。</translation>
    </message>
    <message>
        <source>Preview Clip</source>
        <translation>预览剪贴</translation>
    </message>
</context>
</TS>
