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
        <source>Toggle Sidebar (%@)</source>
        <translation>切换侧边栏 (%@)</translation>
    </message>
    <message>
        <source>Paste Queue: %@ remaining</source>
        <translation>粘贴队列：剩余 %@ 项</translation>
    </message>
    <message>
        <source>Paste Queue: %@ remaining • Collecting</source>
        <translation>粘贴队列：剩余 %@ 项 • 正在收集</translation>
    </message>
    <message>
        <source>Open Main Window</source>
        <translation>打开主窗口</translation>
    </message>
    <message>
        <source>Resume Capture</source>
        <translation>恢复记录</translation>
    </message>
    <message>
        <source>Pause Capture</source>
        <translation>暂停记录</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>设置…</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>检查更新…</translation>
    </message>
    <message>
        <source>Quit Kavra Clipboard</source>
        <translation>退出 Kavra Clipboard</translation>
    </message>
    <message>
        <source>Kavra Clipboard</source>
        <translation>Kavra Clipboard</translation>
    </message>
    <message>
        <source>Kavra keeps running and recording your copies.</source>
        <translation>Kavra 会继续运行并记录您的复制内容。</translation>
    </message>
    <message>
        <source>To bring its window back, open Kavra again from the applications menu or run &quot;kavra&quot;. To quit, press Ctrl+Q in one of its windows or run &quot;kavra --quit&quot;.</source>
        <translation>要重新显示窗口，请从应用程序菜单再次打开 Kavra，或运行“kavra”。要退出，请在它的任一窗口中按 Ctrl+Q，或运行“kavra --quit”。</translation>
    </message>
    <message>
        <source>Clipboard capture is paused.</source>
        <translation>剪贴板记录已暂停。</translation>
    </message>
    <message>
        <source>Software Update</source>
        <translation>软件更新</translation>
    </message>
    <message>
        <source>Version %@</source>
        <translation>版本 %@</translation>
    </message>
    <message>
        <source>Open Download Page</source>
        <translation>打开下载页面</translation>
    </message>
    <message>
        <source>No update feed is configured.</source>
        <translation>未配置更新源。</translation>
    </message>
    <message>
        <source>The update feed is too large.</source>
        <translation>更新源过大。</translation>
    </message>
    <message>
        <source>Could not reach the update feed: %@</source>
        <translation>无法访问更新源：%@</translation>
    </message>
    <message>
        <source>The update feed could not be read.</source>
        <translation>无法读取更新源。</translation>
    </message>
    <message>
        <source>Kavra Clipboard is up to date.</source>
        <translation>Kavra Clipboard 已是最新版本。</translation>
    </message>
    <message>
        <source>A new version is available.</source>
        <translation>有新版本可用。</translation>
    </message>
    <message>
        <source>The update feed gave a download link that cannot be opened safely.</source>
        <translation>更新源提供的下载链接无法安全打开。</translation>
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
        <source>Migrating...</source>
        <translation>正在迁移...</translation>
    </message>
    <message>
        <source>Setup Secure Vault</source>
        <translation>设置安全保险库</translation>
    </message>
    <message>
        <source>Welcome Back</source>
        <translation>欢迎回来</translation>
    </message>
    <message numerus="yes">
        <source>Encrypting %n clips...</source>
        <translation>
            <numerusform>正在加密 %n 条剪贴内容...</numerusform>
        </translation>
    </message>
    <message>
        <source>Create a password to encrypt your clipboard history.</source>
        <translation>创建一个密码来加密你的剪贴板历史。</translation>
    </message>
    <message>
        <source>Enter your password to access your clipboard history.</source>
        <translation>输入密码以访问你的剪贴板历史。</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Confirm password</source>
        <translation>确认密码</translation>
    </message>
    <message>
        <source>Create Vault &amp; Encrypt</source>
        <translation>创建保险库并加密</translation>
    </message>
    <message>
        <source>Enter Password</source>
        <translation>输入密码</translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation>解锁</translation>
    </message>
    <message>
        <source>Forgot Password?</source>
        <translation>忘记密码？</translation>
    </message>
    <message>
        <source>Reset Everything?</source>
        <translation>要重置所有内容吗？</translation>
    </message>
    <message>
        <source>This will delete all your clipboard history and settings. This cannot be undone.</source>
        <translation>这将删除你的所有剪贴板历史和设置。此操作无法撤销。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Erase All Data</source>
        <translation>抹掉所有数据</translation>
    </message>
    <message>
        <source>Choose Security Mode</source>
        <translation>选择安全模式</translation>
    </message>
    <message>
        <source>Select how you want to store your clipboard history.</source>
        <translation>选择剪贴板历史的存储方式。</translation>
    </message>
    <message>
        <source>Encrypted</source>
        <translation>加密</translation>
    </message>
    <message>
        <source>Protected with password. Best for sensitive data.</source>
        <translation>由密码保护。最适合敏感数据。</translation>
    </message>
    <message>
        <source>Follow System</source>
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
        <source>Fast access without a password.
Data stored as plain text.</source>
        <translation>无需密码即可快速访问。
数据以纯文本存储。</translation>
    </message>
    <message>
        <source>You can switch modes later. Data will be migrated automatically.</source>
        <translation>你可以稍后切换模式。数据会自动迁移。</translation>
    </message>
    <message>
        <source>Finish import or export before switching modes.</source>
        <translation>请先完成导入或导出再切换模式。</translation>
    </message>
    <message>
        <source>Unlock before switching modes.</source>
        <translation>请先解锁再切换模式。</translation>
    </message>
    <message>
        <source>Finish import or export before resetting.</source>
        <translation>请先完成导入或导出再重置。</translation>
    </message>
    <message>
        <source>Failed to prepare migration: </source>
        <translation>无法准备迁移：</translation>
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
    <message>
        <source>Authentication Required</source>
        <translation>需要身份验证</translation>
    </message>
    <message>
        <source>Login password</source>
        <translation>登录密码</translation>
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
        <source>Incorrect password. Try again.</source>
        <translation>密码不正确，请重试。</translation>
    </message>
    <message>
        <source>Authentication was cancelled.</source>
        <translation>身份验证已取消。</translation>
    </message>
    <message>
        <source>This shortcut is reserved. Try another.</source>
        <translation>此快捷键已被保留。请换一个。</translation>
    </message>
    <message>
        <source>This shortcut appears to be in use by another app. Try a different combination.</source>
        <translation>此快捷键似乎已被其他应用占用。请尝试其他组合。</translation>
    </message>
    <message>
        <source>Accessibility Permission Required</source>
        <translation>需要辅助功能权限</translation>
    </message>
    <message>
        <source>Kavra Clipboard needs accessibility permissions to enable keyboard navigation in the sidebar without stealing focus from your current application.</source>
        <translation>Kavra Clipboard 需要辅助功能权限，才能在不抢走当前应用焦点的情况下用键盘操作侧边栏。</translation>
    </message>
    <message>
        <source>Without this permission, typing and arrow keys may not work correctly in the sidebar.</source>
        <translation>没有此权限，侧边栏中的输入和方向键可能无法正常工作。</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>稍后</translation>
    </message>
    <message>
        <source>Failed to store clip: %@</source>
        <translation>无法存储剪贴内容：%@</translation>
    </message>
    <message>
        <source>The history file is damaged. Nothing more is saved until Kavra is quit and opened again.</source>
        <translation>历史记录文件已损坏。在退出并重新打开 Kavra 之前，不会再保存任何内容。</translation>
    </message>
    <message>
        <source>The disk is full.</source>
        <translation>磁盘已满。</translation>
    </message>
    <message>
        <source>The history file could not be read or written.</source>
        <translation>无法读取或写入历史记录文件。</translation>
    </message>
    <message>
        <source>Kavra may not write to the history file.</source>
        <translation>Kavra 无权写入历史记录文件。</translation>
    </message>
    <message>
        <source>The history file is in use by another program.</source>
        <translation>历史记录文件正被另一个程序使用。</translation>
    </message>
    <message>
        <source>The history file could not be opened.</source>
        <translation>无法打开历史记录文件。</translation>
    </message>
    <message>
        <source>It was stopped when Kavra quit.</source>
        <translation>已在 Kavra 退出时停止。</translation>
    </message>
    <message>
        <source>The clip is no longer in the history.</source>
        <translation>该剪贴已不在历史记录中。</translation>
    </message>
    <message>
        <source>The history file was made by a newer version of Kavra.</source>
        <translation>历史记录文件由更新版本的 Kavra 创建。</translation>
    </message>
    <message>
        <source>The history file is a symbolic link, which Kavra does not open.</source>
        <translation>历史记录文件是符号链接，Kavra 不会打开它。</translation>
    </message>
    <message>
        <source>The history could not be read or saved.</source>
        <translation>无法读取或保存历史记录。</translation>
    </message>
    <message>
        <source>Kavra may not write to its history folder.</source>
        <translation>Kavra 无权写入其历史记录文件夹。</translation>
    </message>
    <message>
        <source>A file of the history could not be read or written.</source>
        <translation>无法读取或写入历史记录中的文件。</translation>
    </message>
    <message>
        <source>There was not enough memory.</source>
        <translation>内存不足。</translation>
    </message>
    <message>
        <source>Copies are not being saved: %@</source>
        <translation>复制的内容未被保存：%@</translation>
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
    <message>
        <source>Could not register this shortcut (%@).</source>
        <translation>无法注册此快捷键 (%@)。</translation>
    </message>
    <message>
        <source>Automatic paste is unavailable. Your clipboard is ready to paste with Ctrl+V.</source>
        <translation>无法自动粘贴。剪贴板已就绪，可按 Ctrl+V 粘贴。</translation>
    </message>
    <message>
        <source>Delete failed: %@</source>
        <translation>删除失败：%@</translation>
    </message>
    <message>
        <source>Could not load clips: %@</source>
        <translation>无法载入剪贴：%@</translation>
    </message>
    <message>
        <source>Could not load clips</source>
        <translation>无法载入剪贴</translation>
    </message>
    <message>
        <source>This queued clip is no longer in history. Remove it to continue.</source>
        <translation>此队列中的剪贴已不在历史记录中。请将其移除后继续。</translation>
    </message>
    <message>
        <source>Nothing to paste for this item.</source>
        <translation>此项目没有可粘贴的内容。</translation>
    </message>
    <message>
        <source>Could not focus the destination app. Your clipboard is ready to paste with Ctrl+V.</source>
        <translation>无法聚焦目标应用。剪贴板已就绪，可按 Ctrl+V 粘贴。</translation>
    </message>
    <message>
        <source>Clipboard changed before paste. Please try again.</source>
        <translation>粘贴前剪贴板已更改。请重试。</translation>
    </message>
    <message>
        <source>Could not prepare clipboard content in time.</source>
        <translation>未能及时准备剪贴板内容。</translation>
    </message>
    <message>
        <source>Sensitive content</source>
        <translation>敏感内容</translation>
    </message>
    <message>
        <source>Paste Queue</source>
        <translation>粘贴队列</translation>
    </message>
    <message>
        <source>Collecting new copies</source>
        <translation>正在收集新的拷贝</translation>
    </message>
    <message>
        <source>Paste Next</source>
        <translation>粘贴下一个</translation>
    </message>
    <message>
        <source>Copy Next</source>
        <translation>拷贝下一个</translation>
    </message>
    <message>
        <source>Paste next queued clip (Ctrl+↩)</source>
        <translation>粘贴队列中的下一个剪贴 (Ctrl+↩)</translation>
    </message>
    <message>
        <source>Copy next clip, then press Ctrl+V in your destination app.</source>
        <translation>拷贝下一个剪贴，然后在目标应用中按 Ctrl+V。</translation>
    </message>
    <message>
        <source>Next:</source>
        <translation>下一个：</translation>
    </message>
    <message>
        <source>Queue complete</source>
        <translation>队列已完成</translation>
    </message>
    <message>
        <source>Paste several clips one at a time.</source>
        <translation>逐个粘贴多个剪贴。</translation>
    </message>
    <message>
        <source>Collect New Copies</source>
        <translation>收集新的拷贝</translation>
    </message>
    <message>
        <source>Turn on collection, copy your clips, then paste them in the same order. Or add clips from history using +.</source>
        <translation>打开收集并拷贝你的剪贴，然后按相同顺序粘贴。也可以用 + 从历史记录中添加剪贴。</translation>
    </message>
    <message>
        <source>Add Recent Copies</source>
        <translation>添加最近的拷贝</translation>
    </message>
    <message>
        <source>Last %@ copies (oldest first)</source>
        <translation>最近 %@ 个拷贝（从旧到新）</translation>
    </message>
    <message>
        <source>Add Selected (%@)</source>
        <translation>添加所选项 (%@)</translation>
    </message>
    <message>
        <source>Reverse Order</source>
        <translation>倒转顺序</translation>
    </message>
    <message>
        <source>Clear Queue</source>
        <translation>清空队列</translation>
    </message>
    <message>
        <source>Move earlier</source>
        <translation>前移</translation>
    </message>
    <message>
        <source>Move later</source>
        <translation>后移</translation>
    </message>
    <message>
        <source>Remove from queue</source>
        <translation>从队列中移除</translation>
    </message>
    <message>
        <source>Open the sidebar and press Ctrl+↩ to paste the next clip. The queue stays ready between pastes.</source>
        <translation>打开侧边栏并按 Ctrl+↩ 粘贴下一个剪贴。两次粘贴之间队列会保持就绪。</translation>
    </message>
    <message>
        <source>Copy Next advances the queue. Paste with Ctrl+V in your destination, or use Paste Next in the sidebar.</source>
        <translation>“拷贝下一个”会推进队列。在目标位置按 Ctrl+V 粘贴，或使用侧边栏中的“粘贴下一个”。</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Shortcut: %@</source>
        <translation>快捷键：%@</translation>
    </message>
    <message>
        <source>Pin sidebar (disable auto-hide)</source>
        <translation>固定边栏（停用自动隐藏）</translation>
    </message>
    <message>
        <source>Unpin sidebar (enable auto-hide)</source>
        <translation>取消固定边栏（启用自动隐藏）</translation>
    </message>
    <message>
        <source>Drag</source>
        <translation>拖动</translation>
    </message>
    <message>
        <source>Drag to reposition sidebar</source>
        <translation>拖动以移动边栏</translation>
    </message>
    <message>
        <source>Session Locked</source>
        <translation>会话已锁定</translation>
    </message>
    <message>
        <source>Kavra Locked</source>
        <translation>Kavra 已锁定</translation>
    </message>
    <message>
        <source>Please setup your vault in the main window.</source>
        <translation>请在主窗口中设置保险库。</translation>
    </message>
    <message>
        <source>Use biometric unlock or enter password to continue.</source>
        <translation>请使用生物识别解锁或输入密码以继续。</translation>
    </message>
    <message>
        <source>Use biometric unlock</source>
        <translation>使用生物识别解锁</translation>
    </message>
    <message>
        <source>Migration in Progress</source>
        <translation>正在迁移</translation>
    </message>
    <message>
        <source>Clipboard history is temporarily unavailable while migration runs in the popup window.</source>
        <translation>在弹出窗口中进行迁移期间，剪贴板历史暂时不可用。</translation>
    </message>
    <message>
        <source>Bring Popup to Front</source>
        <translation>将弹出窗口置于前面</translation>
    </message>
    <message>
        <source>Try a different search.</source>
        <translation>请尝试其他搜索。</translation>
    </message>
    <message>
        <source>No clips yet</source>
        <translation>还没有剪贴内容</translation>
    </message>
    <message>
        <source>selected</source>
        <translation>已选中</translation>
    </message>
    <message>
        <source>unselected</source>
        <translation>未选中</translation>
    </message>
    <message>
        <source>General</source>
        <translation>通用</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>隐私</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>键盘</translation>
    </message>
    <message>
        <source>Sidebar</source>
        <translation>边栏</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>数据</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>外观</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>主题</translation>
    </message>
    <message>
        <source>Choose your preferred appearance.</source>
        <translation>选择你喜欢的外观。</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Override app display language.</source>
        <translation>覆盖应用的显示语言。</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>反馈</translation>
    </message>
    <message>
        <source>Sound on Copy</source>
        <translation>复制时播放声音</translation>
    </message>
    <message>
        <source>Audible feedback on capture.</source>
        <translation>捕获时发出声音提示。</translation>
    </message>
    <message>
        <source>Sound Effect</source>
        <translation>音效</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
    <message>
        <source>System</source>
        <translation>系统</translation>
    </message>
    <message>
        <source>Start Kavra at login</source>
        <translation>登录时启动 Kavra</translation>
    </message>
    <message>
        <source>Kavra will open automatically when you sign in.</source>
        <translation>登录时 Kavra 将自动打开。</translation>
    </message>
    <message>
        <source>Open Kavra automatically when you sign in.</source>
        <translation>登录时自动打开 Kavra。</translation>
    </message>
    <message>
        <source>Approval is required in your desktop's startup settings.</source>
        <translation>需要在桌面的启动设置中批准。</translation>
    </message>
    <message>
        <source>Launch at login is unavailable on this computer.</source>
        <translation>此电脑无法在登录时启动。</translation>
    </message>
    <message>
        <source>Your desktop requires approval before Kavra can start at login.</source>
        <translation>桌面需要批准后 Kavra 才能在登录时启动。</translation>
    </message>
    <message>
        <source>Open Autostart Folder</source>
        <translation>打开自动启动文件夹</translation>
    </message>
    <message>
        <source>Show system tray icon</source>
        <translation>显示系统托盘图标</translation>
    </message>
    <message>
        <source>Keep quick access available when the main window is closed.</source>
        <translation>关闭主窗口后仍可快速访问。</translation>
    </message>
    <message>
        <source>Hide taskbar icon</source>
        <translation>隐藏任务栏图标</translation>
    </message>
    <message>
        <source>Run primarily from the system tray.</source>
        <translation>主要从系统托盘运行。</translation>
    </message>
    <message>
        <source>Requires the system tray icon so Quit and Settings stay reachable.</source>
        <translation>需要系统托盘图标，以便始终可以使用“退出”和“设置”。</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>Automatic Updates</source>
        <translation>自动更新</translation>
    </message>
    <message>
        <source>Periodically check for new versions.</source>
        <translation>定期检查新版本。</translation>
    </message>
    <message>
        <source>Manual Update Check</source>
        <translation>手动检查更新</translation>
    </message>
    <message>
        <source>Check for updates now.</source>
        <translation>立即检查更新。</translation>
    </message>
    <message>
        <source>What's New</source>
        <translation>新功能</translation>
    </message>
    <message>
        <source>Security Mode</source>
        <translation>安全模式</translation>
    </message>
    <message>
        <source>Current: %@</source>
        <translation>当前：%@</translation>
    </message>
    <message>
        <source>Switch to %@</source>
        <translation>切换到%@</translation>
    </message>
    <message>
        <source>Switching modes migrates your clips into the selected mode.</source>
        <translation>切换模式会将你的剪贴迁移到所选模式。</translation>
    </message>
    <message>
        <source>Unlock and finish any migration before changing modes.</source>
        <translation>更改模式前，请先解锁并完成迁移。</translation>
    </message>
    <message>
        <source>Auto-Lock</source>
        <translation>自动锁定</translation>
    </message>
    <message>
        <source>Require your password after inactivity.</source>
        <translation>闲置后需要输入密码。</translation>
    </message>
    <message>
        <source>Lock After</source>
        <translation>锁定时间</translation>
    </message>
    <message>
        <source>Minutes of inactivity before requiring re-authentication.</source>
        <translation>需要重新验证前的闲置分钟数。</translation>
    </message>
    <message>
        <source>1 min</source>
        <translation>1 分钟</translation>
    </message>
    <message>
        <source>2 min</source>
        <translation>2 分钟</translation>
    </message>
    <message>
        <source>5 min</source>
        <translation>5 分钟</translation>
    </message>
    <message>
        <source>10 min</source>
        <translation>10 分钟</translation>
    </message>
    <message>
        <source>15 min</source>
        <translation>15 分钟</translation>
    </message>
    <message>
        <source>30 min</source>
        <translation>30 分钟</translation>
    </message>
    <message>
        <source>Sensitive Data</source>
        <translation>敏感数据</translation>
    </message>
    <message>
        <source>Mask or skip sensitive text on capture.</source>
        <translation>捕获时遮盖或跳过敏感文本。</translation>
    </message>
    <message>
        <source>Sensitive Clipboard Marker</source>
        <translation>敏感剪贴板标记</translation>
    </message>
    <message>
        <source>When an app marks clipboard content as sensitive, keep it or ignore it.</source>
        <translation>当应用将剪贴板内容标记为敏感时，保留或忽略它。</translation>
    </message>
    <message>
        <source>Lock Sensitive Content</source>
        <translation>锁定敏感内容</translation>
    </message>
    <message>
        <source>Require your password before sensitive clips can be viewed or copied.</source>
        <translation>查看或复制敏感剪贴前需要输入密码。</translation>
    </message>
    <message>
        <source>Sensitive Content Access</source>
        <translation>敏感内容访问</translation>
    </message>
    <message>
        <source>Sensitive clips are currently unlocked.</source>
        <translation>敏感剪贴当前已解锁。</translation>
    </message>
    <message>
        <source>Sensitive clips are locked.</source>
        <translation>敏感剪贴已锁定。</translation>
    </message>
    <message>
        <source>Lock Now</source>
        <translation>立即锁定</translation>
    </message>
    <message>
        <source>Unlock Now</source>
        <translation>立即解锁</translation>
    </message>
    <message>
        <source>Per-App Capture Rules</source>
        <translation>按应用的捕获规则</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Add from Recent Apps</source>
        <translation>从最近使用的应用添加</translation>
    </message>
    <message>
        <source>App ID (e.g. org.gnome.TextEditor)</source>
        <translation>应用 ID（例如 org.gnome.TextEditor）</translation>
    </message>
    <message>
        <source>App Name (optional)</source>
        <translation>应用名称（可选）</translation>
    </message>
    <message>
        <source>Update Rule</source>
        <translation>更新规则</translation>
    </message>
    <message>
        <source>Add Rule</source>
        <translation>添加规则</translation>
    </message>
    <message>
        <source>No app rules configured.</source>
        <translation>未配置应用规则。</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>History Retention</source>
        <translation>历史保留</translation>
    </message>
    <message>
        <source>Keep clipboard history for a rolling time window.</source>
        <translation>在滚动时间窗口内保留剪贴板历史。</translation>
    </message>
    <message>
        <source>Switch Security Mode?</source>
        <translation>要切换安全模式吗？</translation>
    </message>
    <message>
        <source>Are you sure you want to switch to %@ mode? Your clips will be migrated.</source>
        <translation>确定要切换到%@模式吗？你的剪贴将被迁移。</translation>
    </message>
    <message>
        <source>Reduce Retention?</source>
        <translation>要缩短保留时间吗？</translation>
    </message>
    <message>
        <source>Changing retention to %@ will remove older clipboard history during scheduled cleanup.</source>
        <translation>将保留时间改为%@后，计划清理会删除较早的剪贴板历史。</translation>
    </message>
    <message>
        <source>Reduce Retention</source>
        <translation>缩短保留时间</translation>
    </message>
    <message>
        <source>Close Preview</source>
        <translation>关闭预览</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>预览</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>详细信息</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation>拷贝到剪贴板</translation>
    </message>
    <message>
        <source>Unlock sensitive content</source>
        <translation>解锁敏感内容</translation>
    </message>
    <message>
        <source>Activity</source>
        <translation>活动</translation>
    </message>
    <message>
        <source>Loading activity...</source>
        <translation>正在载入活动...</translation>
    </message>
    <message>
        <source>No activity yet</source>
        <translation>尚无活动</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>已拷贝</translation>
    </message>
    <message>
        <source>Pasted</source>
        <translation>已粘贴</translation>
    </message>
    <message>
        <source>Unknown App</source>
        <translation>未知应用</translation>
    </message>
    <message>
        <source>Show history around this occurrence</source>
        <translation>显示此次操作前后的历史记录</translation>
    </message>
    <message>
        <source>Loading types...</source>
        <translation>正在载入类型...</translation>
    </message>
    <message>
        <source>No additional types stored</source>
        <translation>未存储其他类型</translation>
    </message>
    <message>
        <source>Rich types are captured for new clipboard entries.</source>
        <translation>新的剪贴板条目会捕获富文本类型。</translation>
    </message>
    <message>
        <source>Item %@</source>
        <translation>项目 %@</translation>
    </message>
    <message>
        <source>expanded</source>
        <translation>已展开</translation>
    </message>
    <message>
        <source>collapsed</source>
        <translation>已折叠</translation>
    </message>
    <message>
        <source>Find…</source>
        <translation>查找…</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>清除搜索</translation>
    </message>
    <message>
        <source>Previous match</source>
        <translation>上一个匹配项</translation>
    </message>
    <message>
        <source>Next match</source>
        <translation>下一个匹配项</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>还原</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>格式化</translation>
    </message>
    <message>
        <source>Disable Word Wrap</source>
        <translation>停用自动换行</translation>
    </message>
    <message>
        <source>Enable Word Wrap</source>
        <translation>启用自动换行</translation>
    </message>
    <message>
        <source>Word Wrap On</source>
        <translation>自动换行：开</translation>
    </message>
    <message>
        <source>Word Wrap Off</source>
        <translation>自动换行：关</translation>
    </message>
    <message>
        <source>Auto (%@)</source>
        <translation>自动（%@）</translation>
    </message>
    <message>
        <source>Format Failed</source>
        <translation>格式化失败</translation>
    </message>
    <message>
        <source>No Preview</source>
        <translation>无预览</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>好</translation>
    </message>
    <message numerus="yes">
        <source>Imported %n clips. Skipped %@ already existing.</source>
        <translation>
            <numerusform>已导入 %n 个剪贴内容。跳过 %@ 个已存在的内容。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Exported %n clips.</source>
        <translation>
            <numerusform>已导出 %n 个剪贴内容。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Exported %n clips; %@</source>
        <translation>
            <numerusform>已导出 %n 个剪贴内容；%@</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n could not be read and were left out.</source>
        <translation>
            <numerusform>%n 个无法读取，已被略过。</numerusform>
        </translation>
    </message>
    <message>
        <source>Clipboard data is temporarily hidden while migration completes in the popup window.</source>
        <translation>在弹出窗口中完成迁移之前，剪贴板数据会暂时隐藏。</translation>
    </message>
    <message numerus="yes">
        <source>Importing %n clips...</source>
        <translation>
            <numerusform>正在导入 %n 个剪贴...</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Imported %@/%n clips</source>
        <translation>
            <numerusform>已导入 %@/%n 个剪贴</numerusform>
        </translation>
    </message>
    <message>
        <source>Migration complete. Source store removed.</source>
        <translation>迁移完成。已删除源存储。</translation>
    </message>
    <message>
        <source>No clips to migrate.</source>
        <translation>没有需要迁移的剪贴。</translation>
    </message>
    <message>
        <source>Preparing streamed migration. Creating destination...</source>
        <translation>正在准备迁移。正在创建目标...</translation>
    </message>
    <message>
        <source>Preparing streamed migration. Waiting for unlock...</source>
        <translation>正在准备迁移。正在等待解锁...</translation>
    </message>
    <message>
        <source>Some data could not be erased: </source>
        <translation>部分数据无法清除：</translation>
    </message>
    <message>
        <source>Migration complete, but the old storage folder could not be removed: </source>
        <translation>迁移已完成，但无法删除旧的存储文件夹：</translation>
    </message>
    <message>
        <source>This clip is no longer in history.</source>
        <translation>此剪贴内容已不在历史记录中。</translation>
    </message>
    <message>
        <source>Loading image...</source>
        <translation>正在载入图像...</translation>
    </message>
    <message>
        <source>Extracted Text (OCR)</source>
        <translation>提取的文本 (OCR)</translation>
    </message>
    <message>
        <source>Recognized from this image. Accuracy may vary.</source>
        <translation>从此图像识别。准确度可能有所不同。</translation>
    </message>
    <message>
        <source>%@ files</source>
        <translation>%@ 个文件</translation>
    </message>
    <message>
        <source>View in file manager</source>
        <translation>在文件管理器中查看</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>File not available.</source>
        <translation>文件不可用。</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Set an Encryption Password</source>
        <translation>设置加密密码</translation>
    </message>
    <message>
        <source>Create a password to encrypt %@.</source>
        <translation>创建一个密码以加密%@。</translation>
    </message>
    <message numerus="yes">
        <source>%n clips</source>
        <translation>
            <numerusform>%n 条剪贴内容</numerusform>
        </translation>
    </message>
    <message>
        <source>your clipboard history</source>
        <translation>你的剪贴板历史</translation>
    </message>
    <message>
        <source>Passwords must match.</source>
        <translation>两次输入的密码必须一致。</translation>
    </message>
    <message>
        <source>Cancel Migration</source>
        <translation>取消迁移</translation>
    </message>
    <message>
        <source>Go Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Create &amp; Encrypt</source>
        <translation>创建并加密</translation>
    </message>
    <message>
        <source>Working...</source>
        <translation>正在处理...</translation>
    </message>
    <message numerus="yes">
        <source>%@%% of %n clips</source>
        <translation>
            <numerusform>%n 条中的 %1$@%%</numerusform>
        </translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Search clips...</source>
        <translation>搜索剪贴...</translation>
    </message>
    <message>
        <source>Powerful Search</source>
        <translation>强大的搜索</translation>
    </message>
    <message>
        <source>Find anything you've copied</source>
        <translation>找到你复制过的任何内容</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>Welcome to Kavra</source>
        <translation>欢迎使用 Kavra</translation>
    </message>
    <message>
        <source>Accessibility Permission</source>
        <translation>辅助功能权限</translation>
    </message>
    <message>
        <source>Instant Search</source>
        <translation>即时搜索</translation>
    </message>
    <message>
        <source>Type to search your entire clipboard history</source>
        <translation>输入即可搜索全部剪贴板历史</translation>
    </message>
    <message>
        <source>Exact Phrases</source>
        <translation>精确短语</translation>
    </message>
    <message>
        <source>Use &quot;quotes&quot; for exact phrase matching</source>
        <translation>使用&quot;引号&quot;进行精确短语匹配</translation>
    </message>
    <message>
        <source>Context History</source>
        <translation>上下文历史</translation>
    </message>
    <message>
        <source>See what you copied before and after any clip</source>
        <translation>查看任意剪贴前后复制的内容</translation>
    </message>
    <message>
        <source>Quick Navigation</source>
        <translation>快速导航</translation>
    </message>
    <message>
        <source>Navigate your history with ease</source>
        <translation>轻松浏览你的历史</translation>
    </message>
    <message>
        <source>Move selection</source>
        <translation>移动选择</translation>
    </message>
    <message>
        <source>Paste clip</source>
        <translation>粘贴剪贴</translation>
    </message>
    <message>
        <source>Multi-Select</source>
        <translation>多选</translation>
    </message>
    <message>
        <source>Select and paste multiple items at once</source>
        <translation>一次选择并粘贴多个项目</translation>
    </message>
    <message>
        <source>Shift + Arrow</source>
        <translation>Shift + 方向键</translation>
    </message>
    <message>
        <source>Extend selection range up or down</source>
        <translation>向上或向下扩展选择范围</translation>
    </message>
    <message>
        <source>Ctrl + Arrow</source>
        <translation>Ctrl + 方向键</translation>
    </message>
    <message>
        <source>Move cursor without changing selection</source>
        <translation>移动光标而不改变选择</translation>
    </message>
    <message>
        <source>Shift + Click</source>
        <translation>Shift + 点击</translation>
    </message>
    <message>
        <source>Select a range of items</source>
        <translation>选择一组连续项目</translation>
    </message>
    <message>
        <source>Ctrl + Click</source>
        <translation>Ctrl + 点击</translation>
    </message>
    <message>
        <source>Toggle individual item selection</source>
        <translation>切换单个项目的选择</translation>
    </message>
    <message>
        <source>Enter to Paste</source>
        <translation>按 Enter 粘贴</translation>
    </message>
    <message>
        <source>Selected items are combined with newlines</source>
        <translation>所选项目以换行符连接</translation>
    </message>
    <message>
        <source>Sound Feedback</source>
        <translation>声音反馈</translation>
    </message>
    <message>
        <source>Shortcuts</source>
        <translation>快捷键</translation>
    </message>
    <message>
        <source>Global Shortcut</source>
        <translation>全局快捷键</translation>
    </message>
    <message>
        <source>Sidebar Behavior</source>
        <translation>侧边栏行为</translation>
    </message>
    <message>
        <source>Your clipboard, organized.</source>
        <translation>让剪贴板井井有条。</translation>
    </message>
    <message>
        <source>Choose your language</source>
        <translation>选择你的语言</translation>
    </message>
    <message>
        <source>Some apps mark copied content as sensitive. Choose whether to keep or ignore those clips.</source>
        <translation>某些应用会将复制的内容标记为敏感。选择保留还是忽略这些剪贴。</translation>
    </message>
    <message>
        <source>Save marked sensitive clips.</source>
        <translation>保存标记为敏感的剪贴。</translation>
    </message>
    <message>
        <source>Skip marked sensitive clips.</source>
        <translation>跳过标记为敏感的剪贴。</translation>
    </message>
    <message>
        <source>Kavra needs accessibility permission to use global keyboard shortcuts.</source>
        <translation>Kavra 需要辅助功能权限才能使用全局键盘快捷键。</translation>
    </message>
    <message>
        <source>Check Again</source>
        <translation>再次检查</translation>
    </message>
    <message>
        <source>Skip for Now</source>
        <translation>暂时跳过</translation>
    </message>
    <message>
        <source>Manual Setup</source>
        <translation>手动设置</translation>
    </message>
    <message>
        <source>Log out and choose an X11 (Xorg) desktop at the login screen</source>
        <translation>注销，并在登录界面选择 X11 (Xorg) 桌面</translation>
    </message>
    <message>
        <source>Make sure the X server offers the XTEST extension (it is on by default)</source>
        <translation>确保 X 服务器提供 XTEST 扩展 (默认开启)</translation>
    </message>
    <message>
        <source>Start Kavra Clipboard Manager again</source>
        <translation>重新启动 Kavra Clipboard Manager</translation>
    </message>
    <message>
        <source>Return here and click 'Check Again'</source>
        <translation>返回此处并点击“再次检查”</translation>
    </message>
    <message>
        <source>When your desktop asks, allow Kavra Clipboard Manager to control the keyboard</source>
        <translation>桌面询问时，请允许 Kavra Clipboard Manager 控制键盘</translation>
    </message>
    <message>
        <source>If you dismissed the request, click 'Check Again' to be asked again</source>
        <translation>如果关闭了请求，请点击“再次检查”以再次询问</translation>
    </message>
    <message>
        <source>Without it, paste the chosen clip yourself with Ctrl+V</source>
        <translation>若不允许，请自行按 Ctrl+V 粘贴所选剪贴</translation>
    </message>
    <message>
        <source>Paste at the cursor is unavailable on this desktop</source>
        <translation>此桌面不支持在光标处粘贴</translation>
    </message>
    <message>
        <source>Clips you choose in the sidebar stay on the clipboard</source>
        <translation>在边栏中选择的剪贴会留在剪贴板上</translation>
    </message>
    <message>
        <source>Paste them into your app with Ctrl+V</source>
        <translation>在应用中按 Ctrl+V 粘贴</translation>
    </message>
    <message>
        <source>Permission granted!</source>
        <translation>已获得权限！</translation>
    </message>
    <message>
        <source>Choose a sound to play when copying</source>
        <translation>选择复制时播放的声音</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Tip: You can change this anytime in Settings</source>
        <translation>提示：你可以随时在设置中更改</translation>
    </message>
    <message>
        <source>Toggle the sidebar from anywhere.</source>
        <translation>在任何位置切换侧边栏。</translation>
    </message>
    <message>
        <source>Press keys...</source>
        <translation>请按键...</translation>
    </message>
    <message>
        <source>Sidebar Layout</source>
        <translation>侧边栏布局</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>宽度</translation>
    </message>
    <message>
        <source>Recording cancelled.</source>
        <translation>已取消录制。</translation>
    </message>
    <message>
        <source>Press a combination...</source>
        <translation>请按下组合键...</translation>
    </message>
    <message>
        <source>Add at least one modifier (Ctrl, Alt, Shift, Super)</source>
        <translation>请至少添加一个修饰键 (Ctrl、Alt、Shift、Super)</translation>
    </message>
    <message>
        <source>Shortcut set to %@</source>
        <translation>快捷键已设为 %@</translation>
    </message>
    <message>
        <source>Could not set this shortcut.</source>
        <translation>无法设置此快捷键。</translation>
    </message>
    <message>
        <source>Reset to default</source>
        <translation>已恢复默认设置</translation>
    </message>
    <message>
        <source>Behavior</source>
        <translation>行为</translation>
    </message>
    <message>
        <source>Auto Hide</source>
        <translation>自动隐藏</translation>
    </message>
    <message>
        <source>Hide sidebar when clicking outside or switching apps.</source>
        <translation>点击外部或切换应用时隐藏侧边栏。</translation>
    </message>
    <message>
        <source>Sidebar Width</source>
        <translation>侧边栏宽度</translation>
    </message>
    <message>
        <source>Adjust the overlay width.</source>
        <translation>调整浮层宽度。</translation>
    </message>
    <message>
        <source>Sidebar Side</source>
        <translation>侧边栏位置</translation>
    </message>
    <message>
        <source>Choose the edge where the sidebar snaps.</source>
        <translation>选择侧边栏吸附的屏幕边缘。</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>左侧</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>右侧</translation>
    </message>
    <message>
        <source>Edge Padding</source>
        <translation>边缘间距</translation>
    </message>
    <message>
        <source>Access Kavra from anywhere</source>
        <translation>随时随地访问 Kavra</translation>
    </message>
    <message>
        <source>Your current shortcut:</source>
        <translation>当前快捷键：</translation>
    </message>
    <message>
        <source>Change Shortcut</source>
        <translation>更改快捷键</translation>
    </message>
    <message>
        <source>Use Default</source>
        <translation>使用默认值</translation>
    </message>
    <message>
        <source>Tip: Use a combination like Ctrl+Alt+V or Ctrl+Super+C</source>
        <translation>提示：使用 Ctrl+Alt+V 或 Ctrl+Super+C 之类的组合</translation>
    </message>
    <message>
        <source>Press a key combination...</source>
        <translation>请按下组合键...</translation>
    </message>
    <message>
        <source>Please add a modifier like Ctrl, Alt, or Super</source>
        <translation>请添加 Ctrl、Alt 或 Super 等修饰键</translation>
    </message>
    <message>
        <source>Choose how the sidebar behaves and where it appears</source>
        <translation>选择侧边栏的行为和显示位置</translation>
    </message>
    <message>
        <source>Sidebar hides when you click outside or switch apps</source>
        <translation>点击外部或切换应用时侧边栏会隐藏</translation>
    </message>
    <message>
        <source>Manual Hide</source>
        <translation>手动隐藏</translation>
    </message>
    <message>
        <source>Sidebar stays open until you toggle it again</source>
        <translation>侧边栏保持打开，直到您再次切换</translation>
    </message>
    <message>
        <source>Distance from the selected screen edge.</source>
        <translation>与所选屏幕边缘的距离。</translation>
    </message>
    <message>
        <source>%@ px</source>
        <translation>%@ px</translation>
    </message>
    <message>
        <source>Visible max on this screen at current width: %@ px</source>
        <translation>当前宽度下此屏幕可见的最大值：%@ px</translation>
    </message>
    <message>
        <source>Reset Everything</source>
        <translation>全部重置</translation>
    </message>
    <message>
        <source>Clear all clips and settings.</source>
        <translation>清除所有剪贴和设置。</translation>
    </message>
    <message>
        <source>Export Settings</source>
        <translation>导出设置</translation>
    </message>
    <message>
        <source>Save app preferences (password not included).</source>
        <translation>保存应用偏好设置（不含密码）。</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>Import Settings</source>
        <translation>导入设置</translation>
    </message>
    <message>
        <source>Load app preferences from a settings export.</source>
        <translation>从导出的设置文件载入应用偏好设置。</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>导入</translation>
    </message>
    <message>
        <source>Export History</source>
        <translation>导出历史记录</translation>
    </message>
    <message>
        <source>Save your clipboard history to a file.</source>
        <translation>将剪贴板历史记录保存到文件。</translation>
    </message>
    <message>
        <source>Import History</source>
        <translation>导入历史记录</translation>
    </message>
    <message>
        <source>Merge history from a previous export.</source>
        <translation>合并之前导出的历史记录。</translation>
    </message>
    <message>
        <source>This will remove all clips and settings for both plain and encrypted modes.</source>
        <translation>这将移除普通模式和加密模式下的所有剪贴和设置。</translation>
    </message>
    <message>
        <source>Erase all data</source>
        <translation>抹掉所有数据</translation>
    </message>
    <message>
        <source>Import Clipboard History?</source>
        <translation>要导入剪贴板历史记录吗？</translation>
    </message>
    <message>
        <source>Imported clips will be merged into your current history.</source>
        <translation>导入的剪贴将合并到当前历史记录中。</translation>
    </message>
    <message>
        <source>Export Mode</source>
        <translation>导出模式</translation>
    </message>
    <message>
        <source>Choose export format.</source>
        <translation>选择导出格式。</translation>
    </message>
    <message>
        <source>Export Encrypted (Default)</source>
        <translation>加密导出（默认）</translation>
    </message>
    <message>
        <source>Export Plain</source>
        <translation>不加密导出</translation>
    </message>
    <message>
        <source>Clipboard Content</source>
        <translation>剪贴板内容</translation>
    </message>
    <message numerus="yes">
        <source>%n items</source>
        <translation>
            <numerusform>%n 项</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n types</source>
        <translation>
            <numerusform>%n 种类型</numerusform>
        </translation>
    </message>
    <message>
        <source>Change Count: %@</source>
        <translation>变更次数：%@</translation>
    </message>
    <message>
        <source>Clipboard is empty</source>
        <translation>剪贴板为空</translation>
    </message>
    <message>
        <source>No data available for this type.</source>
        <translation>此类型没有可用数据。</translation>
    </message>
    <message>
        <source>Not read in time: the copying app was too slow to send this type.</source>
        <translation>未能及时读取：复制来源的应用发送此类型的速度太慢。</translation>
    </message>
    <message>
        <source>Not assigned yet</source>
        <translation>尚未分配</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Your desktop assigns this shortcut. Recording a new one asks it again.</source>
        <translation>此快捷键由桌面分配。录制新的快捷键会再次向桌面请求。</translation>
    </message>
    <message>
        <source>KDE Plasma keeps the keys it assigned: change them in System Settings › Shortcuts.</source>
        <translation>KDE Plasma 会保留它分配的按键：请在系统设置 › 快捷键中更改。</translation>
    </message>
    <message>
        <source>In your desktop's keyboard settings, bind a shortcut to this command:</source>
        <translation>请在桌面的键盘设置中，为此命令绑定一个快捷键：</translation>
    </message>
    <message>
        <source>In %@'s keyboard settings, bind a shortcut to this command:</source>
        <translation>请在 %@ 的键盘设置中，为此命令绑定一个快捷键：</translation>
    </message>
    <message>
        <source>%@ binds keys in its config file. Add this line to %@, then reload it with %@:</source>
        <translation>%@ 在其配置文件中绑定按键。请将下面这行添加到 %@，然后用 %@ 重新加载：</translation>
    </message>
    <message>
        <source>Paste at the cursor is unavailable on this desktop. Press Ctrl+V to paste.</source>
        <translation>此桌面不支持在光标处粘贴。请按 Ctrl+V 粘贴。</translation>
    </message>
    <message>
        <source>The desktop did not allow the paste. The clip is on the clipboard: press Ctrl+V to paste it. The next paste will ask again.</source>
        <translation>桌面未允许此次粘贴。该剪贴已在剪贴板上：按 Ctrl+V 粘贴。下次粘贴时会再次询问。</translation>
    </message>
    <message>
        <source>In GNOME Settings, open Keyboard › View and Customize Shortcuts › Custom Shortcuts and add a shortcut on Ctrl+Alt+V (Super+V opens GNOME&apos;s notification list) with this command:</source>
        <translation>在 GNOME 设置中打开“键盘 › 查看及自定义快捷键 › 自定义快捷键”，为以下命令添加快捷键 Ctrl+Alt+V（Super+V 会打开 GNOME 的通知列表）：</translation>
    </message>
    <message>
        <source>In System Settings, open Shortcuts › Custom Shortcuts and add a global shortcut that runs this command:</source>
        <translation>在系统设置中，打开“快捷键”›“自定义快捷键”，添加一个运行此命令的全局快捷键：</translation>
    </message>
    <message>
        <source>a custom shortcut in GNOME Settings</source>
        <translation>GNOME 设置中的自定义快捷键</translation>
    </message>
    <message>
        <source>a custom shortcut in System Settings</source>
        <translation>系统设置中的自定义快捷键</translation>
    </message>
    <message>
        <source>a key bound in %@&apos;s settings</source>
        <translation>在 %@ 设置中绑定的按键</translation>
    </message>
    <message>
        <source>a key bound in your desktop&apos;s settings</source>
        <translation>在桌面设置中绑定的按键</translation>
    </message>
</context>
</TS>
