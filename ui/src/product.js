export const productName = '衡锦匣'
